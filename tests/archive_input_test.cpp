// Standard input as the three log converters read it, on the real programs: archives
// read directly (a QWK packet's MESSAGES.DAT, every member of a capture or dump
// archive), files joined end to end read whole, failed reads reported, a terminal told
// what to feed, and plain input the same however it arrives.
#include "dos_runtime/testing/archive_builder.h"
#include "dos_runtime/testing/archive_member.h"
#include "dos_runtime/testing/dos_file_ends.h"
#include "packet_log/testing/packet_builder.h"
#include "test_support/corpus_files.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"
#include "test_support/trickle_pipe.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dos_testing::ArchiveKind;
using dos_testing::make_archive;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

using Files = std::map<std::string, std::string>; // every file of a folder, by name

Files files_in(const ScratchDir& dir)
{
    Files files;
    for (const auto& e : fs::directory_iterator(dir.path()))
        files[e.path().filename().string()] = read_file(e.path().string());
    return files;
}

// What a run leaves: its streams, its status and the folder it ran in.
struct Outcome {
    RunResult run;
    Files files;
};

// Runs the program with the argument in a fresh folder that holds `before`.
Outcome run_in_folder(const std::string& program, const std::string& argument, RunOptions options,
                      const Files& before = {})
{
    ScratchDir dir;
    for (const auto& [name, bytes] : before)
        write_file(dir / name, bytes);
    options.working_dir = dir.path();
    Outcome outcome{run_program(program, {argument}, options), {}};
    outcome.files = files_in(dir);
    return outcome;
}

Outcome fed_bytes(const std::string& program, const std::string& argument, const std::string& input,
                  const Files& before = {})
{
    RunOptions options;
    options.stdin_bytes = input;
    return run_in_folder(program, argument, options, before);
}

Outcome fed_file(const std::string& program, const std::string& argument, const std::string& input,
                 const Files& before = {})
{
    ScratchDir input_dir;
    write_file(input_dir / "input", input);
    RunOptions options;
    options.stdin_path = input_dir / "input";
    return run_in_folder(program, argument, options, before);
}

Outcome fed_a_byte_at_a_time(const std::string& program, const std::string& argument, const std::string& input)
{
    testing_support::TricklePipe pipe(input);
    RunOptions options;
    options.stdin_fd = pipe.read_fd();
    return run_in_folder(program, argument, options);
}

void expect_same(const Outcome& got, const Outcome& want, const std::string& what)
{
    EXPECT_EQ(got.run.status, want.run.status) << what;
    EXPECT_EQ(got.run.out, want.run.out) << what;
    EXPECT_EQ(got.run.err, want.run.err) << what;
    EXPECT_TRUE(got.files == want.files) << what << ": the logs differ";
}

const std::string archive_failure = "Error reading the archive on standard input: ";

// Whether a line of the text begins with `start`.
bool has_line_starting(const std::string& text, const std::string& start)
{
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, start.size(), start) == 0)
            return true;
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        at = end + 1;
    }
    return false;
}
const std::string no_messages_member = "No MESSAGES.DAT in the archive on standard input\n";

// --- MORBIT and QWK packets -------------------------------------------------------

const fs::path qwk_corpus = fs::path(SUITE_CORPUS_DIR) / "qwk";

// A real packet: a file of the corpus named *.QWK in any case, and what the archive
// reader takes out of it as MORBIT does (its MESSAGES.DAT member, or why not).
struct RealPacket {
    fs::path path;
    std::string bytes;
    dos_testing::MemberLookup messages;
};

std::vector<RealPacket> corpus_packets()
{
    std::vector<RealPacket> packets;
    for (const fs::path& file : testing_support::corpus_files(qwk_corpus)) {
        if (!testing_support::has_extension(file, ".qwk"))
            continue;
        RealPacket p{file, read_file(file.string()), {}};
        p.messages = dos_testing::find_member(p.bytes, "MESSAGES.DAT");
        packets.push_back(std::move(p));
    }
    return packets;
}

// `morbit R < X.QWK` is `unzip -p X.QWK MESSAGES.DAT | morbit R`, byte for byte; a
// packet without that member opens no log. A packet the archive reader cannot read
// (damaged, or no archive at all) cannot be judged here.
TEST(MorbitArchive, RealPacketGivesWhatItsMessagesDatGives)
{
    const auto packets = corpus_packets();
    if (packets.empty())
        GTEST_SKIP() << "no packet (*.QWK) under " << qwk_corpus;
    testing_support::Unjudged unjudged;
    for (const RealPacket& p : packets) {
        SCOPED_TRACE(p.path.string());
        if (p.messages.outcome == dos_testing::MemberLookup::Outcome::unreadable) {
            unjudged.add(p.path, p.messages.why_not_found());
            continue;
        }
        if (p.messages.outcome == dos_testing::MemberLookup::Outcome::absent) {
            for (const Outcome& o : {fed_file(MORBIT_PATH, "R", p.bytes), fed_bytes(MORBIT_PATH, "R", p.bytes)}) {
                EXPECT_EQ(o.run.status, 4);
                EXPECT_EQ(o.run.err, no_messages_member);
                EXPECT_TRUE(o.files.empty());
            }
            continue;
        }
        const std::string& messages = p.messages.bytes;
        const Outcome unzipped = fed_bytes(MORBIT_PATH, "R", messages);
        expect_same(fed_file(MORBIT_PATH, "R", p.bytes), unzipped, "as a file");
        expect_same(fed_bytes(MORBIT_PATH, "R", p.bytes), unzipped, "through a pipe");

        // The same MESSAGES.DAT packed here, among other members, in every format.
        for (ArchiveKind kind : {ArchiveKind::zip, ArchiveKind::seven_zip, ArchiveKind::tar,
                                 ArchiveKind::tar_gz, ArchiveKind::tar_bz2, ArchiveKind::tar_xz}) {
            const std::string made = make_archive(
                kind, {{"CONTROL.DAT", "BBS\r\n"}, {"messages.dat", messages}, {"MESSAGES.DAT", "second"}});
            expect_same(fed_file(MORBIT_PATH, "R", made), unzipped,
                        "repacked, kind " + std::to_string(static_cast<int>(kind)));
        }
    }
    if (unjudged.none_judged(packets.size()))
        GTEST_SKIP() << unjudged.text();
    unjudged.tell();
}

TEST(MorbitArchive, ArchiveWithoutMessagesDatOpensNoLog)
{
    // A reply packet, with one member whose name ends in .MSG, is read as MESSAGES.DAT
    // would be (morbit_packet_members_test.cpp): here an archive holds none, or two.
    // The corpus's reply packets, once taken here for archives without messages, are
    // read there.
    const std::vector<std::pair<std::string, std::string>> archives = {
        {"no reply member", make_archive(ArchiveKind::zip, {{"CONTROL.DAT", "x"}, {"MESSAGES/", ""}, {"NOTES.TXT", "y"}})},
        {"two reply members", make_archive(ArchiveKind::zip, {{"A.MSG", "x"}, {"b.msg", "y"}})},
        {"empty", dos_testing::empty_zip()},
    };
    for (const auto& [what, archive] : archives) {
        for (const Outcome& o : {fed_file(MORBIT_PATH, "R", archive), fed_bytes(MORBIT_PATH, "R", archive)}) {
            EXPECT_EQ(o.run.status, 4) << what;
            EXPECT_EQ(o.run.err, no_messages_member) << what;
            EXPECT_TRUE(o.files.empty()) << what;
        }
    }
}

// A real packet cut in the middle of its MESSAGES.DAT's stored bytes, as a download
// that broke off would be: the cut is told, with status 3. Only a zip can be cut where
// its member lies. The notes on what came before the cut (the count of messages above
// conference 99, a stretch passed over) may stand before the archive's error.
TEST(MorbitArchive, CutRealPacketIsReported)
{
    const auto packets = corpus_packets();
    if (packets.empty())
        GTEST_SKIP() << "no packet (*.QWK) under " << qwk_corpus;
    testing_support::Unjudged unjudged;
    for (const RealPacket& p : packets) {
        SCOPED_TRACE(p.path.string());
        if (p.messages.outcome != dos_testing::MemberLookup::Outcome::found) {
            unjudged.add(p.path, "MESSAGES.DAT: " + p.messages.why_not_found());
            continue;
        }
        const auto member = dos_testing::find_zip_member_data(p.bytes, "MESSAGES.DAT");
        if (!member || member->size < 2) {
            unjudged.add(p.path, member ? "its MESSAGES.DAT is stored in less than 2 bytes"
                                        : "no zip whose directory names MESSAGES.DAT");
            continue;
        }
        const std::string cut = p.bytes.substr(0, member->offset + member->size / 2);
        for (const Outcome& o : {fed_file(MORBIT_PATH, "R", cut), fed_bytes(MORBIT_PATH, "R", cut)}) {
            EXPECT_EQ(o.run.status, 3);
            EXPECT_TRUE(has_line_starting(o.run.err, archive_failure)) << o.run.err;
        }
    }
    if (unjudged.none_judged(packets.size()))
        GTEST_SKIP() << unjudged.text();
    unjudged.tell();
}

// A packet cut inside its MESSAGES.DAT: what came whole is logged, the cut is told.
TEST(MorbitArchive, CutPacketIsReported)
{
    using namespace packet_test;
    std::vector<TestMessage> messages;
    for (int i = 0; i < 200; ++i) {
        TestMessage m;
        m.number = std::to_string(i);
        m.text = qwk_lines({"message " + std::to_string(i), std::string(300, 'a' + i % 26)});
        messages.push_back(m);
    }
    const std::string zip = make_archive(ArchiveKind::zip, {{"MESSAGES.DAT", packet(messages)}});
    for (const std::string& input : {zip.substr(0, zip.size() / 2), zip.substr(0, 100)}) {
        for (const Outcome& o : {fed_file(MORBIT_PATH, "R", input), fed_bytes(MORBIT_PATH, "R", input)}) {
            EXPECT_EQ(o.run.status, 3) << input.size();
            EXPECT_EQ(o.run.err.rfind(archive_failure, 0), 0u) << o.run.err;
            EXPECT_EQ(o.run.err.find('\n'), o.run.err.size() - 1) << "one line: " << o.run.err;
        }
    }
    // Half the packet converted: the logged messages are the first ones, whole.
    const Outcome half = fed_file(MORBIT_PATH, "R", zip.substr(0, zip.size() / 2));
    ASSERT_EQ(half.files.count("R00.log"), 1u);
    const std::string log = half.files.at("R00.log");
    EXPECT_NE(log.find("message 0\r\n"), std::string::npos);
    EXPECT_EQ(log.find("message 199\r\n"), std::string::npos);
}

// --- TASKORN and PROVISK: every member a text of its own ---------------------------

TEST(TextArchive, EveryMemberIsConvertedEachEndingAtItsMark)
{
    const std::string first = "Scanning (3) General\r\nDate: 1\r\nfirst capture\r\n<<<>>>\r\n\x1A" "padding";
    const std::string second = "Scanning (3) General\r\nDate: 2\r\nsecond, no line end\x1A";
    const std::string third = "Date: 3\r\nthird\r\n<<<>>>\r\n";
    for (ArchiveKind kind : {ArchiveKind::zip, ArchiveKind::tar_gz}) {
        const std::string caps =
            make_archive(kind, {{"CAPS/", ""}, {"A.CAP", first}, {"B.CAP", second}, {"C.CAP", third}});
        for (const Outcome& o : {fed_file(TASKORN_PATH, "R", caps), fed_bytes(TASKORN_PATH, "R", caps)}) {
            EXPECT_EQ(o.run.status, 0);
            EXPECT_EQ(o.run.err, "");
            EXPECT_EQ(o.files, (Files{{"R03.log", "Date: 1\r\nfirst capture\r\n\r\n"
                                                  "Date: 2\r\nsecond, no line end\r\n"
                                                  "Date: 3\r\nthird\r\n\r\n"}}));
        }
    }

    const std::string dumps = make_archive(
        ArchiveKind::zip, {{"A.TXT", "Msg #: 1\r\none\r\n\x1A" "junk"}, {"B.TXT", "Msg #: 2\r\ntwo"}});
    for (const Outcome& o : {fed_file(PROVISK_PATH, "ALL.LOG", dumps), fed_bytes(PROVISK_PATH, "ALL.LOG", dumps)}) {
        EXPECT_EQ(o.run.status, 0);
        EXPECT_EQ(o.run.err, "");
        EXPECT_EQ(o.files, (Files{{"ALL.LOG", "Msg #: 1\r\none\r\nMsg #: 2\r\ntwo\r\n[---]\r\n\r\n"}}));
    }
}

// A damaged member: the members before it stay converted, the damage is told.
TEST(TextArchive, DamagedMemberIsReportedAfterTheWholeOnes)
{
    std::string long_capture = "Scanning (4)\r\n";
    for (int i = 0; i < 3000; ++i)
        long_capture += "Date: " + std::to_string(i) + "\r\nline of text " + std::to_string(i * 7919) + "\r\n<<<>>>\r\n";
    const std::string caps = make_archive(
        ArchiveKind::zip, {{"A.CAP", "Scanning (2)\r\nDate: 1\r\nwhole\r\n<<<>>>\r\n"}, {"B.CAP", long_capture}});
    const std::string cut = caps.substr(0, caps.size() / 2);
    const Outcome o = fed_bytes(TASKORN_PATH, "R", cut);
    EXPECT_EQ(o.run.status, 3);
    EXPECT_EQ(o.run.err.rfind(archive_failure, 0), 0u) << o.run.err;
    EXPECT_EQ(o.files.at("R02.log"), "Date: 1\r\nwhole\r\n\r\n");

    const std::string dumps = make_archive(
        ArchiveKind::zip, {{"A.TXT", "Msg #: 1\r\nwhole\r\n"}, {"B.TXT", long_capture}});
    const Outcome p = fed_bytes(PROVISK_PATH, "ALL.LOG", dumps.substr(0, dumps.size() / 2));
    EXPECT_EQ(p.run.status, 3);
    EXPECT_EQ(p.run.err.rfind(archive_failure, 0), 0u) << p.run.err;
    const std::string log = p.files.at("ALL.LOG");
    EXPECT_EQ(log.rfind("Msg #: 1\r\nwhole\r\nScanning (4)\r\n", 0), 0u);
    EXPECT_EQ(log.substr(log.size() - 9), "[---]\r\n\r\n"); // the block is closed as at any end
}

// --- plain input, however it arrives ------------------------------------------------

struct PlainCase {
    const char* program;
    const char* argument;
    std::string input;
};

std::vector<PlainCase> plain_cases()
{
    std::string capture = "junk before\r\n";
    std::string dump = "preamble\r\n";
    for (int i = 0; i < 30; ++i) {
        capture += "Scanning (" + std::to_string(i % 4) + ")\r\nDate: " + std::to_string(i) + "\r\ntext  \r\n" +
                   std::string(i * 11, 'w') + "\r\n<<<>>>\r\n";
        dump += "Msg #: " + std::to_string(i) + "\r\nSEEN-BY: 1/1\r\n\r\n\r\nbody " + std::string(i * 13, 'v') + "\r\n";
    }
    std::vector<PlainCase> cases = {{TASKORN_PATH, "R", capture}, {PROVISK_PATH, "ALL.LOG", dump}};
    using namespace packet_test;
    std::vector<TestMessage> messages(5);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        messages[i].conference = static_cast<std::uint8_t>(i % 2);
        messages[i].text = qwk_lines({"message " + std::to_string(i), std::string(200 * i, 'm')});
    }
    cases.push_back({MORBIT_PATH, "R", packet(messages)});
    return cases;
}

TEST(PlainInput, SameLogsAByteAtATimeAsFromAFile)
{
    for (const PlainCase& c : plain_cases()) {
        const Outcome from_file = fed_file(c.program, c.argument, c.input);
        EXPECT_EQ(from_file.run.status, 0) << c.program;
        EXPECT_FALSE(from_file.files.empty()) << c.program;
        expect_same(fed_a_byte_at_a_time(c.program, c.argument, c.input), from_file, c.program);
    }
}

// --- files joined end to end ------------------------------------------------------

// What ends a DOS file, as it stands between files that cat joined.
struct FileEnd {
    const char* name;
    std::string bytes;
};

std::vector<FileEnd> file_ends()
{
    return {{"mark", "\x1A"},
            {"marks_and_nuls", std::string("\x1A\x1A\0\0\x1A", 5)},
            {"mark_and_record", "\x1A" + dos_testing::sauce_record()},
            {"mark_comment_and_record",
             "\x1A" + dos_testing::sauce_comment_block(2) + dos_testing::sauce_record(2) + std::string(3, '\0')}};
}

const std::string joined_three = "Files joined on standard input, read one after another: 3\n";

// Three captures, each ending between messages (the last one on a separator without
// its line end), the second beginning with text before its first scan line; the
// conference of each scan line is a shape of its own.
const std::vector<std::string> captures = {
    "Capture opened 03-14-93\r\nScanning Main (5)\r\nDate: 1\r\nfrom A  \r\n\r\n\r\nSEEN-BY: 1/1\r\n<<<>>>\r\n"
    "Scanning (12)\r\nDate: 2\r\nA in 12\r\n<<<>>>",
    "Capture opened 03-15-93\r\nnot a message\r\nScanning (5)\r\nDate: 3\r\nfrom B\r\n<<<>>>\r\n",
    "Scanning Local\r\nDate: 4\r\nC in 0\r\n<<<>>>\r\nScanning (12) Again\r\nDate: 5\r\nC in 12\r\n<<<>>>\r\n"};

// `cat A B C | taskorn R` leaves the logs that taskorn over A, then over B, then over
// C leaves, byte for byte, whatever ends each file, from a file and a byte at a time
// through a pipe (the input cut at every point), and so does a zip of the three.
TEST(JoinedFiles, TaskornLogsAreThoseOfARunOverEachFileInTurn)
{
    for (const FileEnd& end : file_ends()) {
        SCOPED_TRACE(end.name);
        Outcome one_by_one;
        std::string joined;
        std::vector<dos_testing::ArchiveMember> members;
        for (const std::string& capture : captures) {
            one_by_one = fed_file(TASKORN_PATH, "R", capture + end.bytes, one_by_one.files);
            EXPECT_EQ(one_by_one.run.status, 0);
            EXPECT_EQ(one_by_one.run.err, "");
            joined += capture + end.bytes;
            members.push_back({std::to_string(members.size()) + ".CAP", capture + end.bytes});
        }
        ASSERT_EQ(one_by_one.files.size(), 3u);
        for (const Outcome& o : {fed_file(TASKORN_PATH, "R", joined), fed_a_byte_at_a_time(TASKORN_PATH, "R", joined)}) {
            EXPECT_EQ(o.run.status, 0);
            EXPECT_EQ(o.run.err, joined_three);
            EXPECT_TRUE(o.files == one_by_one.files) << "the logs differ";
        }
        EXPECT_TRUE(fed_bytes(TASKORN_PATH, "R", make_archive(ArchiveKind::zip, members)).files == one_by_one.files);
    }
}

// PROVISK writes one block per run, copying from the run's first "Msg #:" line on, so
// a run over each file in turn gives a block per file, each without its file's text
// before its first header. Dumps joined with cat are one text, as on DOS (COPY A+B)
// and as the members of an archive are: one block, equal to that of a run over the
// files' texts with what ends each file left out and each last line ended.
TEST(JoinedFiles, ProviskWritesOneBlockOfTheFilesTexts)
{
    const std::vector<std::string> dumps = {"Area: one\r\nMsg #: 1\r\nbody A   \r\n\r\n",
                                            "Header of B\r\nMsg #: 2\r\nSEEN-BY: 1/1\r\nbody B",
                                            "\r\n\r\nMsg #: 3\r\nbody C\r\n"};
    const Outcome as_one_text = fed_file(PROVISK_PATH, "ALL.LOG", dumps[0] + dumps[1] + "\r\n" + dumps[2]);
    ASSERT_EQ(as_one_text.files.at("ALL.LOG"),
              "Msg #: 1\r\nbody A\r\n\r\nHeader of B\r\nMsg #: 2\r\nbody B\r\n\r\nMsg #: 3\r\nbody C\r\n[---]\r\n\r\n");
    for (const FileEnd& end : file_ends()) {
        SCOPED_TRACE(end.name);
        const std::string joined = dumps[0] + end.bytes + dumps[1] + end.bytes + dumps[2] + end.bytes;
        for (const Outcome& o :
             {fed_file(PROVISK_PATH, "ALL.LOG", joined), fed_a_byte_at_a_time(PROVISK_PATH, "ALL.LOG", joined)}) {
            EXPECT_EQ(o.run.status, 0);
            EXPECT_EQ(o.run.err, joined_three);
            EXPECT_TRUE(o.files == as_one_text.files) << "the log differs";
        }
        const std::string zip = make_archive(
            ArchiveKind::zip, {{"A.TXT", dumps[0] + end.bytes}, {"B.TXT", dumps[1] + end.bytes}, {"C.TXT", dumps[2] + end.bytes}});
        EXPECT_TRUE(fed_bytes(PROVISK_PATH, "ALL.LOG", zip).files == as_one_text.files);
    }
}

// One file, however it ends, is no news; nor is an archive's members.
TEST(JoinedFiles, OneFileSaysNothing)
{
    for (const FileEnd& end : file_ends()) {
        EXPECT_EQ(fed_file(TASKORN_PATH, "R", captures[0] + end.bytes).run.err, "") << end.name;
        EXPECT_EQ(fed_bytes(PROVISK_PATH, "ALL.LOG", "Msg #: 1\r\n" + end.bytes).run.err, "") << end.name;
    }
    const std::string zip = make_archive(ArchiveKind::zip, {{"A.CAP", captures[0] + "\x1A"}, {"B.CAP", captures[1]}});
    EXPECT_EQ(fed_bytes(TASKORN_PATH, "R", zip).run.err, "");
}

// --- failed reads -------------------------------------------------------------------

// Pseudo-terminals need /dev/ptmx and a mounted /dev/pts.
bool pseudo_terminals_available()
{
    int controller = -1, terminal = -1;
    if (openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0)
        return false;
    close(controller);
    close(terminal);
    return true;
}

// A pseudo-terminal whose controlling side is given to the program as standard input:
// it reads what the test wrote on the other side, then, that side closed, EIO.
class FailingTerminal {
public:
    explicit FailingTerminal(const std::string& written)
    {
        if (openpty(&controller_, &terminal_, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        fcntl(controller_, F_SETFD, FD_CLOEXEC);
        termios raw{};
        tcgetattr(terminal_, &raw);
        cfmakeraw(&raw);
        tcsetattr(terminal_, TCSANOW, &raw);
        if (write(terminal_, written.data(), written.size()) != static_cast<ssize_t>(written.size()))
            throw std::runtime_error("the terminal took less");
        close(terminal_);
    }
    ~FailingTerminal() { close(controller_); }
    int fd() const { return controller_; }

private:
    int controller_ = -1;
    int terminal_ = -1;
};

TEST(FailedRead, WhatCameBeforeStaysConverted)
{
    if (!pseudo_terminals_available())
        GTEST_SKIP() << "no pseudo-terminals here";
    const std::string eio = "Error reading standard input: Input/output error\n";
    {
        FailingTerminal input("Scanning (5)\nDate: 1\nkept\n<<<>>>\nDate: 2\ncut in the mid");
        RunOptions options;
        options.stdin_fd = input.fd();
        const Outcome o = run_in_folder(TASKORN_PATH, "R", options, {{"R05.log", "earlier\r\n"}});
        EXPECT_EQ(o.run.status, 3);
        EXPECT_EQ(o.run.err.substr(o.run.err.find('\n') + 1), eio); // after the terminal hint
        EXPECT_EQ(o.files.at("R05.log"), "earlier\r\nDate: 1\r\nkept\r\n\r\nDate: 2\r\ncut in the mid\r\n");
    }
    {
        FailingTerminal input("Msg #: 1\nkept\npartial");
        RunOptions options;
        options.stdin_fd = input.fd();
        const Outcome o = run_in_folder(PROVISK_PATH, "ALL.LOG", options, {{"ALL.LOG", "earlier\r\n\x1A"}});
        EXPECT_EQ(o.run.status, 3);
        EXPECT_EQ(o.run.err.substr(o.run.err.find('\n') + 1), eio);
        EXPECT_EQ(o.files.at("ALL.LOG"), "earlier\r\nMsg #: 1\r\nkept\r\npartial\r\n[---]\r\n\r\n");
    }
}

// --- a terminal on standard input ---------------------------------------------------

// A terminal the test types into: what it typed waits for the program, then Ctrl-D.
class TypedTerminal {
public:
    explicit TypedTerminal(const std::string& typed)
    {
        if (openpty(&controller_, &terminal_, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        fcntl(controller_, F_SETFD, FD_CLOEXEC);
        fcntl(terminal_, F_SETFD, FD_CLOEXEC);
        termios quiet{};
        tcgetattr(terminal_, &quiet);
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO); // nothing comes back to fill the controller
        tcsetattr(terminal_, TCSANOW, &quiet);
        const std::string keys = typed + "\x04";
        if (write(controller_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            throw std::runtime_error("the terminal took less");
    }
    ~TypedTerminal()
    {
        close(terminal_);
        close(controller_);
    }
    int fd() const { return terminal_; }

private:
    int controller_ = -1;
    int terminal_ = -1;
};

TEST(TerminalInput, MorbitSaysWhatToFeedItAndStops)
{
    if (!pseudo_terminals_available())
        GTEST_SKIP() << "no pseudo-terminals here";
    TypedTerminal terminal("typed by mistake\n");
    RunOptions options;
    options.stdin_fd = terminal.fd();
    const Outcome o = run_in_folder(MORBIT_PATH, "R", options);
    EXPECT_EQ(o.run.status, 1);
    EXPECT_NE(o.run.err.find("morbit PREFIX < X.QWK"), std::string::npos) << o.run.err;
    EXPECT_NE(o.run.err.find("unzip -p X.QWK MESSAGES.DAT | morbit PREFIX"), std::string::npos) << o.run.err;
    EXPECT_TRUE(o.files.empty());
}

TEST(TerminalInput, TaskornAndProviskAreTypedIntoUntilCtrlD)
{
    if (!pseudo_terminals_available())
        GTEST_SKIP() << "no pseudo-terminals here";
    struct TypedCase {
        const char* program;
        const char* argument;
        std::string typed;
        Files logs;
    };
    for (const TypedCase& c : {TypedCase{TASKORN_PATH, "R", "Scanning (2)\nDate: 1\ntyped\n<<<>>>\n",
                                         {{"R02.log", "Date: 1\r\ntyped\r\n\r\n"}}},
                               TypedCase{PROVISK_PATH, "ALL.LOG", "Msg #: 1\ntyped\n",
                                         {{"ALL.LOG", "Msg #: 1\r\ntyped\r\n[---]\r\n\r\n"}}}}) {
        TypedTerminal terminal(c.typed);
        RunOptions options;
        options.stdin_fd = terminal.fd();
        const Outcome o = run_in_folder(c.program, c.argument, options);
        EXPECT_EQ(o.run.status, 0) << c.program;
        // One line, that says how the input ends.
        EXPECT_NE(o.run.err.find("Ctrl-D"), std::string::npos) << o.run.err;
        EXPECT_EQ(o.run.err.find('\n'), o.run.err.size() - 1) << o.run.err;
        EXPECT_EQ(o.files, c.logs) << c.program;
    }
}

} // namespace
