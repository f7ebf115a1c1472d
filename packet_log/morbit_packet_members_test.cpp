// The real program on packets built here: the members of a QWK archive beside
// MESSAGES.DAT (CONTROL.DAT's conference names, VOTING.DAT's vote records) as
// --list shows them, whatever order the members come in and whether standard input
// is a pipe or a file; and reply packets, read through their one .MSG member.
#include "dos_runtime/testing/archive_builder.h"
#include "dos_runtime/testing/archive_member.h"
#include "packet_log/testing/packet_builder.h"
#include "test_support/corpus_files.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"
#include "test_support/trickle_pipe.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <climits>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace packet_test;
using dos_testing::ArchiveKind;
using dos_testing::ArchiveMember;
using dos_testing::make_archive;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

const std::string banner =
    "\n"
    "MORBIT 1.01  QWK packet to conference log converter, by the BBS log suite developers.\n"
    "Free to use, copy and share; it appends and never truncates.\n";
const std::string no_control_note = "No CONTROL.DAT in the packet: its conferences have no names\n";
const std::string no_messages_member = "No MESSAGES.DAT in the archive on standard input\n";

using Files = std::map<std::string, std::string>;

struct Outcome {
    RunResult run;
    Files files; // what the run left in its folder
};

// Standard input a pipe the test fills as fast as the program takes it, a file, or a
// pipe that hands over the same pieces in every run (PIPE_BUF bytes, each once the
// one before was taken), for comparing two runs where how the bytes arrive counts.
enum class Feed { pipe, file, even_pipe };

// TMPDIR set for the programs run while it lasts (the tests' own scratch folders are
// made before).
class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const std::string& folder)
    {
        if (const char* before = std::getenv("TMPDIR"))
            before_ = before;
        if (!folder.empty())
            setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderSetting()
    {
        if (before_.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", before_.c_str(), 1);
    }

private:
    std::string before_;
};

// Runs MORBIT in a fresh folder with `input` on standard input, through a pipe or
// from a file; with TMPDIR set to `tmpdir` unless it is empty, and the run's files
// limited to `file_size_limit` bytes unless it is -1.
Outcome morbit(const std::string& input, const std::vector<std::string>& args, Feed feed = Feed::pipe,
               const std::string& tmpdir = "", long file_size_limit = -1)
{
    ScratchDir input_dir;
    ScratchDir dir;
    RunOptions options;
    options.working_dir = dir.path();
    options.file_size_limit = file_size_limit;
    std::optional<testing_support::TricklePipe> even_pipe;
    if (feed == Feed::pipe) {
        options.stdin_bytes = input;
    } else if (feed == Feed::even_pipe) {
        even_pipe.emplace(input, PIPE_BUF);
        options.stdin_fd = even_pipe->read_fd();
    } else {
        write_file(input_dir / "input", input);
        options.stdin_path = input_dir / "input";
    }
    Outcome o;
    {
        const TemporaryFolderSetting setting(tmpdir);
        o.run = run_program(MORBIT_PATH, args, options);
    }
    for (const auto& e : fs::directory_iterator(dir.path()))
        o.files[e.path().filename().string()] = read_file(e.path().string());
    return o;
}

// A CONTROL.DAT as a board writes it: ten lines about the board and the user, the
// number of conferences less one, then a number and a name for each.
std::string control_dat(const std::vector<std::pair<int, std::string>>& conferences)
{
    std::string text = "Test Board\nSomewhere\n555-0100\nThe Sysop\n04711,TESTBBS\n01-04-2027,08:00:00\n"
                       "A USER\n\n0\n7\n" +
                       std::to_string(static_cast<int>(conferences.size()) - 1) + "\n";
    for (const auto& [number, name] : conferences)
        text += std::to_string(number) + "\n" + name + "\n";
    return testing_support::dos_text(text + "HELLO\nNEWS\nGOODBYE\n");
}

const std::vector<std::pair<int, std::string>> board_conferences = {
    {0, "Main Board"}, {1, "Local General"}, {7, "Net Chat \x9A"}, {300, "Programmers' Corner"}};

TestMessage message_in(int conference, const std::string& number, const std::string& text = "Hello.")
{
    TestMessage m;
    m.number = number;
    m.conference = static_cast<std::uint8_t>(conference & 0xFF);
    m.conference_high = static_cast<std::uint8_t>(conference >> 8);
    m.text = qwk_lines({text});
    return m;
}

// Messages in conferences 1, 7 and 300, a vote record and a killed message; the
// message at vote_offset is a poll only VOTING.DAT tells.
struct BoardPacket {
    std::string messages_dat;
    std::uint64_t vote_offset = 0;
};

BoardPacket board_packet()
{
    std::vector<TestMessage> messages = {message_in(1, "1"), message_in(7, "2"), message_in(1, "3")};
    TestMessage vote = message_in(7, "4", "");
    vote.status = 'V';
    vote.text.clear();
    messages.push_back(vote);
    TestMessage killed = message_in(1, "5");
    killed.active = 0xE2;
    messages.push_back(killed);
    messages.push_back(message_in(300, "6"));
    messages.push_back(message_in(7, "7", "Which editor?"));
    BoardPacket p;
    p.messages_dat = packet(messages);
    p.vote_offset = p.messages_dat.size() - message_records(messages.back()).size();
    return p;
}

std::string voting_dat(std::uint64_t offset)
{
    char section[32];
    std::snprintf(section, sizeof section, "[poll:%llx]", static_cast<unsigned long long>(offset));
    return testing_support::dos_text(std::string(section) + "\nSubject: Which editor?\n");
}

// How many messages each log or mailbox holds: headings in a log, "From " lines in
// a mailbox (a body's own are quoted).
std::map<std::string, int> messages_per_file(const Files& files)
{
    std::map<std::string, int> count;
    for (const auto& [name, bytes] : files) {
        const bool mailbox = name.size() > 5 && name.compare(name.size() - 5, 5, ".mbox") == 0;
        const std::string mark = mailbox ? "\nFrom " : "Number: ";
        const std::string text = mailbox ? "\n" + bytes : bytes;
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
            ++count[name];
    }
    return count;
}

// A --list line's log and message count, for each line that names a conference.
std::map<std::string, int> listed_logs(const std::string& out)
{
    std::map<std::string, int> logs;
    std::size_t start = banner.size();
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = out.substr(start, end - start);
        const std::size_t a = line.find('\t');
        const std::size_t b = line.find('\t', a + 1);
        const std::size_t c = line.find('\t', b + 1);
        if (a == std::string::npos || b == std::string::npos || c == std::string::npos)
            continue;
        logs[line.substr(b + 1, c - b - 1)] = std::stoi(line.substr(a + 1, b - a - 1));
    }
    return logs;
}

// The listing tells, with and without --all-conferences and --mbox, where a
// conversion with the same options writes each conference's messages and how many;
// the names are CONTROL.DAT's (code page 437 shown as UTF-8); votes, by status byte
// or VOTING.DAT, and killed messages are counted apart. Standard error and the
// status are the conversion's, and --list writes no file.
TEST(MorbitList, ListsWhereAConversionWritesEachConference)
{
    const BoardPacket p = board_packet();
    const std::string archive = make_archive(ArchiveKind::zip, {{"CONTROL.DAT", control_dat(board_conferences)},
                                                                {"MESSAGES.DAT", p.messages_dat},
                                                                {"VOTING.DAT", voting_dat(p.vote_offset)}});
    const std::string above_99 = "Messages of conferences above 99, logged in R00.log: 1 "
                                 "(--all-conferences gives each conference its own log)\n";
    const std::string killed = "Messages marked as killed, skipped: 1\n";
    const std::string totals = "Total: 4 messages, 2 vote or poll records, 1 killed message skipped\n";
    struct Case {
        std::vector<std::string> options;
        std::string listing;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{}, "0\t1\tR00.log\tMain Board\n1\t2\tR01.log\tLocal General\n7\t1\tR07.log\tNet Chat \xC3\x9C\n" + totals,
         killed + above_99},
        {{"--all-conferences"},
         "1\t2\tR01.log\tLocal General\n7\t1\tR07.log\tNet Chat \xC3\x9C\n300\t1\tR300.log\tProgrammers' Corner\n" +
             totals,
         killed},
        // (Under --mbox the note once spoke of a log, where the file is a mailbox.)
        {{"--mbox"},
         "0\t1\tR00.mbox\tMain Board\n1\t2\tR01.mbox\tLocal General\n7\t1\tR07.mbox\tNet Chat \xC3\x9C\n" + totals,
         killed + "Messages of conferences above 99, written to R00.mbox: 1 "
                  "(--all-conferences gives each conference its own mailbox)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list_args = c.options;
        list_args.insert(list_args.begin(), "--list");
        list_args.push_back("R");
        std::vector<std::string> convert_args = c.options;
        convert_args.push_back("R");
        const Outcome listed = morbit(archive, list_args);
        SCOPED_TRACE(c.options.empty() ? "no option" : c.options[0]);
        EXPECT_EQ(listed.run.out, banner + c.listing);
        EXPECT_EQ(listed.run.err, c.err);
        EXPECT_EQ(listed.run.status, 0);
        EXPECT_TRUE(listed.files.empty());

        // The files the conversion writes are those listed; the vote records, which
        // a log keeps as messages, are the two headings more in theirs, and the
        // mailboxes' writer tells of them apart.
        const bool mailboxes = !c.options.empty() && c.options[0] == "--mbox";
        const Outcome converted = morbit(archive, convert_args);
        EXPECT_EQ(converted.run.err,
                  (mailboxes ? "Vote and poll records, not written as mail: 2\n" : "") + listed.run.err);
        EXPECT_EQ(converted.run.status, listed.run.status);
        std::map<std::string, int> expected = listed_logs(listed.run.out);
        if (!mailboxes)
            expected["R07.log"] += 2;
        EXPECT_EQ(messages_per_file(converted.files), expected);
    }
}

// A CONTROL.DAT that is whole, cut, damaged or missing: only names are lost, each
// loss told once; the listing itself never changes.
TEST(MorbitList, ConferenceNamesFromControlDat)
{
    const std::string whole = control_dat(board_conferences);
    const std::size_t second_pair = whole.find("1\r\nLocal General");
    struct Case {
        const char* what;
        std::vector<ArchiveMember> side; // beside MESSAGES.DAT
        std::string names;               // of conferences 0, 1 and 7, tab-separated lines
        std::string note;
    };
    const std::vector<Case> cases = {
        {"whole", {{"CONTROL.DAT", whole}}, "Main Board|Local General|Net Chat \xC3\x9C", ""},
        {"lower-case name", {{"control.dat", whole}}, "Main Board|Local General|Net Chat \xC3\x9C", ""},
        {"cut inside the names",
         {{"CONTROL.DAT", whole.substr(0, second_pair + 3)}},
         "Main Board|-|-",
         "CONTROL.DAT is damaged or cut short: it names only 1 of its 4 conferences\n"},
        {"cut before the count",
         {{"CONTROL.DAT", whole.substr(0, whole.find("0\r\n7\r\n"))}},
         "-|-|-",
         "CONTROL.DAT is damaged or cut short: the conferences have no names\n"},
        {"a count that is no number",
         {{"CONTROL.DAT", std::string(whole).replace(whole.find("\r\n3\r\n0\r\n") + 2, 1, "three")}},
         "-|-|-",
         "CONTROL.DAT is damaged or cut short: the conferences have no names\n"},
        {"a name's number that is no number",
         {{"CONTROL.DAT", std::string(whole).replace(second_pair, 1, "one")}},
         "Main Board|-|-",
         "CONTROL.DAT is damaged or cut short: it names only 1 of its 4 conferences\n"},
        {"empty", {{"CONTROL.DAT", ""}}, "-|-|-", "CONTROL.DAT is damaged or cut short: the conferences have no names\n"},
        {"missing", {}, "-|-|-", no_control_note},
    };
    const BoardPacket p = board_packet();
    const std::string rest = "Total: 5 messages, 1 vote or poll record, 1 killed message skipped\n";
    const std::string counts = "Messages marked as killed, skipped: 1\n"
                               "Messages of conferences above 99, logged in R00.log: 1 "
                               "(--all-conferences gives each conference its own log)\n";
    for (const Case& c : cases) {
        std::vector<ArchiveMember> members = c.side;
        members.push_back({"MESSAGES.DAT", p.messages_dat});
        std::string names = c.names;
        std::vector<std::string> name;
        for (std::size_t start = 0, bar;; start = bar + 1) {
            bar = names.find('|', start);
            name.push_back(names.substr(start, bar - start));
            if (bar == std::string::npos)
                break;
        }
        const std::string listing = "0\t1\tR00.log\t" + name[0] + "\n1\t2\tR01.log\t" + name[1] + "\n7\t2\tR07.log\t" +
                                    name[2] + "\n";
        const Outcome o = morbit(make_archive(ArchiveKind::zip, members), {"--list", "R"});
        EXPECT_EQ(o.run.out, banner + listing + rest) << c.what;
        EXPECT_EQ(o.run.err, c.note + counts) << c.what;
        EXPECT_EQ(o.run.status, 0) << c.what;
    }
    // A bare MESSAGES.DAT has no CONTROL.DAT either, plainly: no note says so.
    const Outcome bare = morbit(p.messages_dat, {"--list", "R"});
    EXPECT_EQ(bare.run.err, counts);
    EXPECT_EQ(bare.run.out, banner + "0\t1\tR00.log\t-\n1\t2\tR01.log\t-\n7\t2\tR07.log\t-\n" + rest);
}

// The side members before MESSAGES.DAT, after it and around it, on a pipe and from
// a file: the same listing every time; and without --list the logs are those of
// the bare MESSAGES.DAT.
TEST(MorbitList, SideMembersInAnyOrderOnAPipeOrFromAFile)
{
    const BoardPacket p = board_packet();
    const ArchiveMember control{"CONTROL.DAT", control_dat(board_conferences)};
    const ArchiveMember voting{"VOTING.DAT", voting_dat(p.vote_offset)};
    const ArchiveMember messages{"MESSAGES.DAT", p.messages_dat};
    const ArchiveMember other{"001.NDX", std::string(5, '\0')};
    const std::vector<std::vector<ArchiveMember>> orders = {
        {control, voting, other, messages},
        {messages, other, control, voting},
        {control, messages, voting, other},
        {voting, messages, other, control},
    };
    const Outcome bare = morbit(p.messages_dat, {"R"});
    ASSERT_FALSE(bare.files.empty());
    const Outcome reference = morbit(make_archive(ArchiveKind::zip, orders[0]), {"--list", "R"});
    EXPECT_NE(reference.run.out.find("\tNet Chat"), std::string::npos);
    EXPECT_NE(reference.run.out.find("2 vote or poll records"), std::string::npos);
    for (std::size_t i = 0; i < orders.size(); ++i) {
        for (const ArchiveKind kind : {ArchiveKind::zip, ArchiveKind::tar_gz, ArchiveKind::seven_zip}) {
            const std::string archive = make_archive(kind, orders[i]);
            for (const Feed feed : {Feed::pipe, Feed::file}) {
                if (kind == ArchiveKind::seven_zip && feed == Feed::pipe)
                    continue; // a 7z archive is read from a file only
                SCOPED_TRACE("order " + std::to_string(i) + ", kind " + std::to_string(static_cast<int>(kind)) +
                             (feed == Feed::pipe ? ", pipe" : ", file"));
                const Outcome listed = morbit(archive, {"--list", "R"}, feed);
                EXPECT_EQ(listed.run.out, reference.run.out);
                EXPECT_EQ(listed.run.err, reference.run.err);
                EXPECT_EQ(listed.run.status, 0);
                const Outcome converted = morbit(archive, {"R"}, feed);
                EXPECT_EQ(converted.files, bare.files);
                EXPECT_EQ(converted.run.err, bare.run.err);
                EXPECT_EQ(converted.run.status, bare.run.status);
            }
        }
    }
}

// On a pipe, a MESSAGES.DAT that comes before a side member is kept in a file in
// TMPDIR. Where none can be made, the messages are read as they come; where TMPDIR
// fills up, they are read from what was kept, then on as they come. Either way the
// listing loses only what the members after them would have told, and says why. (The
// note once said the packet held no CONTROL.DAT, which it does: that is not known when
// the members after MESSAGES.DAT are left unread. A full TMPDIR once ended the run
// with status 3 and no listing.)
TEST(MorbitList, NoRoomToKeepMessagesCostsOnlyTheSideMembersAfterThem)
{
    const BoardPacket p = board_packet();
    const ArchiveMember control{"CONTROL.DAT", control_dat(board_conferences)};
    const ArchiveMember messages{"MESSAGES.DAT", p.messages_dat};
    const std::string cannot_keep = "Cannot keep MESSAGES.DAT for the run in a temporary file: ";
    const std::string left_unread = "The members after MESSAGES.DAT are left unread";
    ScratchDir dir;
    const std::string missing = dir / "missing";
    const std::string listing = morbit(make_archive(ArchiveKind::zip, {control, messages}), {"--list", "R"}).run.out;
    ASSERT_NE(listing.find("1\t2\tR01.log\tLocal General\n"), std::string::npos) << listing;
    // The same listing with "-" for every name.
    std::string unnamed;
    for (std::size_t at = 0, end; at < listing.size(); at = end + 1) {
        end = listing.find('\n', at);
        const std::string line = listing.substr(at, end - at);
        const std::size_t name = std::count(line.begin(), line.end(), '\t') == 3 ? line.rfind('\t') + 1 : line.size();
        unnamed += line.substr(0, name) + (name < line.size() ? "-" : "") + "\n";
    }
    struct Case {
        const char* what;
        std::vector<ArchiveMember> members;
        std::string tmpdir;
        long file_size_limit;
        std::string notes;
        std::string listing;
    };
    // The limit lets the spool take a part of MESSAGES.DAT, cut inside a record.
    ASSERT_GT(p.messages_dat.size(), 1000u);
    const std::vector<Case> cases = {
        {"no TMPDIR, names after", {messages, control}, missing, -1,
         cannot_keep + "No such file or directory\n" + left_unread + ": the conferences have no names\n", unnamed},
        {"no TMPDIR, names before", {control, messages}, missing, -1,
         cannot_keep + "No such file or directory\n" + left_unread + "\n", listing},
        {"TMPDIR full, names after", {messages, control}, "", 1000,
         cannot_keep + "File too large\n" + left_unread + ": the conferences have no names\n", unnamed},
        {"TMPDIR full, names before", {control, messages}, "", 1000,
         cannot_keep + "File too large\n" + left_unread + "\n", listing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o =
            morbit(make_archive(ArchiveKind::zip, c.members), {"--list", "R"}, Feed::pipe, c.tmpdir, c.file_size_limit);
        EXPECT_EQ(o.run.status, 0);
        EXPECT_EQ(o.run.err.substr(0, c.notes.size()), c.notes);
        EXPECT_EQ(o.run.err.find(no_control_note), std::string::npos);
        EXPECT_EQ(o.run.out, c.listing);
    }
}

// A HEADERS.DAT that TMPDIR has no room for is not looked in: the note says it could
// not be kept, and no field comes from the part that was (it once did, from a file
// whose order nobody had looked at).
TEST(MorbitMbox, HeadersDatNotKeptWholeIsNotUsed)
{
    TestMessage m = message_in(1, "1");
    m.subject = "From the record";
    std::string headers = "[80]\r\nSubject: From HEADERS.DAT\r\n";
    while (headers.size() < 64 * 1024)
        headers += "X-Filler: " + std::string(60, 'x') + "\r\n";
    const std::string archive =
        make_archive(ArchiveKind::zip, {{"MESSAGES.DAT", packet({m})}, {"HEADERS.DAT", headers}});
    for (const Feed feed : {Feed::pipe, Feed::file}) {
        SCOPED_TRACE(feed == Feed::pipe ? "pipe" : "file");
        const Outcome o = morbit(archive, {"--mbox", "R"}, feed, "", 16 * 1024);
        EXPECT_EQ(o.run.status, 0) << o.run.err;
        EXPECT_NE(o.run.err.find("Cannot keep HEADERS.DAT for the run: File too large\n"), std::string::npos)
            << o.run.err;
        ASSERT_EQ(o.files.count("R01.mbox"), 1u);
        EXPECT_NE(o.files.at("R01.mbox").find("\nSubject: From the record\n"), std::string::npos);
        EXPECT_EQ(o.files.at("R01.mbox").find("From HEADERS.DAT"), std::string::npos);
    }
}

// The listing is what --list makes: a standard output that refuses it fails the run,
// where a conversion goes on without its banner; a full device is told, a reader that
// went away is not. (It once ended with status 0 and nothing listed.)
TEST(MorbitList, RefusedListingIsAFailure)
{
    const BoardPacket p = board_packet();
    ScratchDir dir;
    write_file(dir / "in.dat", p.messages_dat);
    struct Case {
        const char* what;
        std::string shell_command; // $0 is the program
        bool reader_gone;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"a full device", "exec \"$0\" --list R > /dev/full", false,
         "Error writing the listing to standard output: No space left on device\n"},
        {"a reader gone", "exec \"$0\" --list R", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions options;
        options.stdout_reader_gone = c.reader_gone;
        options.stdin_path = dir / "in.dat";
        options.working_dir = dir.path();
        const RunResult r = run_program("/bin/sh", {"-c", c.shell_command, MORBIT_PATH}, options);
        EXPECT_EQ(r.status, 3);
        // The run's other notes come first.
        const std::size_t told = r.err.find("Error writing the listing");
        EXPECT_EQ(told == std::string::npos ? "" : r.err.substr(told), c.err);
    }
}

// A stop signal while the members after MESSAGES.DAT are read from a pipe (it waits
// inside CONTROL.DAT): no message was begun, none is written, and the run says so
// and ends by the signal.
TEST(MorbitList, StopWhileReadingTheMembersWritesNothing)
{
    const BoardPacket p = board_packet();
    const std::string archive = make_archive(
        ArchiveKind::zip, {{"MESSAGES.DAT", p.messages_dat}, {"CONTROL.DAT", control_dat(board_conferences)}});
    const std::size_t control_header = archive.find("PK\x03\x04", 4);
    ASSERT_NE(control_header, std::string::npos);
    ScratchDir dir;
    RunOptions options;
    options.stdin_bytes = archive.substr(0, control_header + 40);
    options.working_dir = dir.path();
    options.signal_when_input_taken = SIGTERM;
    const RunResult r = run_program(MORBIT_PATH, {"--mbox", "R"}, options);
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_EQ(r.err, "Stopped by SIGTERM: 0 messages are in the mailboxes.\n");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The zip with the checksum of member `name` made wrong: its bytes are all there, and
// the archive reader can go on past it. The zip writer keeps the checksum in the
// descriptor after the member's bytes.
std::string with_bad_checksum(std::string zip, const std::string& name)
{
    const std::size_t header = zip.find("PK\x03\x04");
    std::size_t at = header;
    while (at != std::string::npos && zip.compare(at + 30, name.size(), name) != 0)
        at = zip.find("PK\x03\x04", at + 4);
    const std::size_t descriptor = at == std::string::npos ? at : zip.find("PK\x07\x08", at + 30);
    if (descriptor == std::string::npos)
        throw std::runtime_error("no descriptor for " + name);
    zip[descriptor + 4] = static_cast<char>(zip[descriptor + 4] ^ 0x5A);
    return zip;
}

// A side member whose bytes cannot be read costs only what it holds, before
// MESSAGES.DAT or after it, on a pipe or from a file; a damaged MESSAGES.DAT is told
// as a conversion tells it, after the messages before the damage.
TEST(MorbitList, DamagedMemberCostsOnlyWhatItHolds)
{
    const BoardPacket p = board_packet();
    const ArchiveMember control{"CONTROL.DAT", control_dat(board_conferences)};
    const ArchiveMember voting{"VOTING.DAT", voting_dat(p.vote_offset)};
    const ArchiveMember messages{"MESSAGES.DAT", p.messages_dat};
    const std::string archive_failure = "Error reading the archive on standard input: ";
    const std::string counts = "Messages marked as killed, skipped: 1\n"
                               "Messages of conferences above 99, logged in R00.log: 1 "
                               "(--all-conferences gives each conference its own log)\n";
    const std::string named = "0\t1\tR00.log\tMain Board\n1\t2\tR01.log\tLocal General\n";
    const std::string unnamed = "0\t1\tR00.log\t-\n1\t2\tR01.log\t-\n";
    struct Case {
        const char* what;
        std::vector<ArchiveMember> members;
        const char* damaged;
        std::string listing; // after the banner
        std::string first_note;
    };
    const std::vector<Case> cases = {
        {"CONTROL.DAT before", {control, voting, messages}, "CONTROL.DAT",
         unnamed + "7\t1\tR07.log\t-\nTotal: 4 messages, 2 vote or poll records, 1 killed message skipped\n",
         "CONTROL.DAT is damaged or cut short: the conferences have no names\n"},
        {"CONTROL.DAT after", {voting, messages, control}, "CONTROL.DAT",
         unnamed + "7\t1\tR07.log\t-\nTotal: 4 messages, 2 vote or poll records, 1 killed message skipped\n",
         "CONTROL.DAT is damaged or cut short: the conferences have no names\n"},
        {"VOTING.DAT after", {control, messages, voting}, "VOTING.DAT",
         named + "7\t2\tR07.log\tNet Chat \xC3\x9C\nTotal: 5 messages, 1 vote or poll record, 1 killed message skipped\n",
         "VOTING.DAT passed over: " + archive_failure},
    };
    for (const Case& c : cases) {
        const std::string archive = with_bad_checksum(make_archive(ArchiveKind::zip, c.members), c.damaged);
        for (const Feed feed : {Feed::pipe, Feed::file}) {
            SCOPED_TRACE(std::string(c.what) + (feed == Feed::pipe ? ", pipe" : ", file"));
            const Outcome o = morbit(archive, {"--list", "R"}, feed);
            EXPECT_EQ(o.run.status, 0);
            EXPECT_EQ(o.run.out, banner + c.listing);
            EXPECT_EQ(o.run.err.substr(0, c.first_note.size()), c.first_note);
            EXPECT_EQ(o.run.err.substr(o.run.err.find('\n') + 1), counts);
        }
    }
    // A reply packet's member that is damaged, where MESSAGES.DAT is read: nothing is
    // lost, nothing is told. (Kept from a pipe in case no MESSAGES.DAT came, its
    // damage was once told after MESSAGES.DAT's messages, status 3.)
    {
        const std::string archive = with_bad_checksum(
            make_archive(ArchiveKind::zip, {{"REPLY.MSG", p.messages_dat}, messages, control, voting}), "REPLY.MSG");
        for (const Feed feed : {Feed::pipe, Feed::file}) {
            SCOPED_TRACE(feed == Feed::pipe ? "REPLY.MSG, pipe" : "REPLY.MSG, file");
            const Outcome o = morbit(archive, {"--list", "R"}, feed);
            EXPECT_EQ(o.run.status, 0);
            EXPECT_EQ(o.run.out, banner + named + "7\t1\tR07.log\tNet Chat \xC3\x9C\n"
                                          "Total: 4 messages, 2 vote or poll records, 1 killed message skipped\n");
            EXPECT_EQ(o.run.err, counts);
        }
    }
    // MESSAGES.DAT itself, with a side member after it: the messages a conversion
    // writes before the damage are listed, the damage is told and the status is 3,
    // as when it is converted.
    std::vector<TestMessage> many;
    std::mt19937 random(26);
    for (int i = 0; i < 1000; ++i) {
        std::string text(400, ' ');
        for (char& ch : text)
            ch = static_cast<char>('a' + random() % 26); // hardly compressed: read in many blocks
        many.push_back(message_in(1 + i % 2, std::to_string(i), text));
    }
    const std::string archive = with_bad_checksum(
        make_archive(ArchiveKind::zip, {{"MESSAGES.DAT", packet(many)}, control}), "MESSAGES.DAT");
    for (const Feed feed : {Feed::pipe, Feed::even_pipe, Feed::file}) {
        SCOPED_TRACE(feed == Feed::pipe        ? "MESSAGES.DAT, pipe"
                     : feed == Feed::even_pipe ? "MESSAGES.DAT, pipe of even pieces"
                                               : "MESSAGES.DAT, file");
        const Outcome listed = morbit(archive, {"--list", "R"}, feed);
        const Outcome converted = morbit(archive, {"R"}, feed);
        EXPECT_EQ(converted.run.status, 3);
        EXPECT_EQ(listed.run.status, 3);
        EXPECT_EQ(listed.run.err, converted.run.err);
        EXPECT_NE(converted.run.err.find(archive_failure), std::string::npos);
        EXPECT_FALSE(converted.files.empty()) << converted.run.err;
        EXPECT_FALSE(listed_logs(listed.run.out).empty());
        // How far the reader gets before it finds the damage depends on the pieces the
        // bytes come in, which on a pipe filled as fast as it is read differ from run
        // to run: the two runs are compared where both get the same pieces.
        if (feed != Feed::pipe) {
            EXPECT_EQ(listed_logs(listed.run.out), messages_per_file(converted.files));
        }
    }
}

// A reply packet: an archive without MESSAGES.DAT whose one member ending in .MSG
// (any case) is laid out as MESSAGES.DAT; read through that member, a run gives what
// the bare member gives. MESSAGES.DAT, when an archive holds it too, is the one read.
TEST(MorbitReplyPacket, OneMsgMemberIsReadAsMessagesDat)
{
    const std::string reply = packet({message_in(1, "1", "A reply."), message_in(2, "2", "Another.")});
    const std::string other = packet({message_in(3, "9", "Not this one.")});
    struct Case {
        const char* what;
        std::vector<ArchiveMember> members;
        std::string read; // the member whose bytes are read, or "" for the archive error
    };
    const std::vector<Case> cases = {
        {"alone", {{"TESTBBS.MSG", reply}}, reply},
        {"lower case, among others", {{"DOOR.ID", "x"}, {"testbbs.msg", reply}, {"TODOOR.EXT", "y"}}, reply},
        {"beside MESSAGES.DAT", {{"TESTBBS.MSG", other}, {"MESSAGES.DAT", reply}}, reply},
        {"two of them", {{"A.MSG", reply}, {"B.MSG", other}}, ""},
        {"a name that only holds .MSG", {{"MSG", reply}, {".MSGX", reply}}, ""},
    };
    for (const Case& c : cases) {
        const std::string archive = make_archive(ArchiveKind::zip, c.members);
        for (const Feed feed : {Feed::pipe, Feed::file}) {
            SCOPED_TRACE(std::string(c.what) + (feed == Feed::pipe ? ", pipe" : ", file"));
            const Outcome o = morbit(archive, {"R"}, feed);
            if (c.read.empty()) {
                EXPECT_EQ(o.run.status, 4);
                EXPECT_EQ(o.run.err, no_messages_member);
                EXPECT_TRUE(o.files.empty());
                continue;
            }
            const Outcome bare = morbit(c.read, {"R"});
            EXPECT_EQ(o.run.status, bare.run.status);
            EXPECT_EQ(o.run.err, bare.run.err);
            EXPECT_EQ(o.files, bare.files);
            EXPECT_EQ(o.files.size(), 2u);
        }
    }
}

// On the corpus's packets, the listing names the logs a conversion writes, with as
// many messages as each receives, and its notes and status are the conversion's but
// for what it says of CONTROL.DAT. The logs are not compared for a packet without
// MESSAGES.DAT (no listing), nor for one with vote or poll records (the listing
// counts them apart, a log holds them): such a packet is named.
TEST(MorbitList, RealPacketsListWhatAConversionWrites)
{
    const fs::path qwk_corpus = fs::path(SUITE_CORPUS_DIR) / "qwk";
    testing_support::Unjudged unjudged;
    std::size_t packets = 0;
    for (const fs::path& file : testing_support::corpus_files(qwk_corpus)) {
        if (!testing_support::has_extension(file, ".qwk"))
            continue;
        ++packets;
        const std::string packet_bytes = read_file(file.string());
        std::string why_not;
        for (const Feed feed : {Feed::pipe, Feed::file}) {
            const Outcome listed = morbit(packet_bytes, {"--list", "--all-conferences", "R"}, feed);
            const Outcome converted = morbit(packet_bytes, {"--all-conferences", "R"}, feed);
            EXPECT_EQ(listed.run.status, converted.run.status) << file;
            std::string err = listed.run.err;
            if (err.rfind("CONTROL.DAT", 0) == 0 || err.rfind("No CONTROL.DAT", 0) == 0)
                err.erase(0, err.find('\n') + 1);
            EXPECT_EQ(err, converted.run.err) << file;
            EXPECT_TRUE(listed.files.empty()) << file;
            if (converted.run.status == 4) {
                why_not = "no MESSAGES.DAT";
                continue;
            }
            const std::size_t total = listed.run.out.find("\nTotal: ");
            EXPECT_NE(total, std::string::npos) << file;
            if (total != std::string::npos && listed.run.out.find(", 0 vote or poll records", total) == std::string::npos) {
                why_not = "vote or poll records, which the listing counts apart";
                continue;
            }
            EXPECT_EQ(listed_logs(listed.run.out), messages_per_file(converted.files)) << file;
        }
        if (!why_not.empty())
            unjudged.add(file, why_not);
    }
    if (packets == 0)
        GTEST_SKIP() << "no packet (*.QWK) under " << qwk_corpus;
    if (unjudged.none_judged(packets))
        GTEST_SKIP() << unjudged.text();
    unjudged.tell();
}

// The corpus's reply packets give what their .MSG members give bare.
TEST(MorbitReplyPacket, RealReplyPacketsAreRead)
{
    const fs::path qwk_corpus = fs::path(SUITE_CORPUS_DIR) / "qwk";
    testing_support::Unjudged unjudged;
    std::size_t packets = 0;
    for (const fs::path& file : testing_support::corpus_files(qwk_corpus)) {
        if (!testing_support::has_extension(file, ".rep"))
            continue;
        ++packets;
        const std::string archive = read_file(file.string());
        // Judged: one that holds one member, its .MSG.
        const auto members = dos_testing::regular_members(archive);
        if (!members || members->size() != 1) {
            unjudged.add(file, members ? std::to_string(members->size()) + " members, not one"
                                       : "the archive reader cannot list its members");
            continue;
        }
        for (const Feed feed : {Feed::pipe, Feed::file}) {
            const Outcome o = morbit(archive, {"R"}, feed);
            const Outcome bare = morbit(members->front(), {"R"});
            EXPECT_EQ(o.run.status, bare.run.status) << file;
            EXPECT_EQ(o.run.err, bare.run.err) << file;
            EXPECT_EQ(o.files, bare.files) << file;
        }
    }
    if (packets == 0)
        GTEST_SKIP() << "no reply packet (*.REP) under " << qwk_corpus;
    if (unjudged.none_judged(packets))
        GTEST_SKIP() << unjudged.text();
    unjudged.tell();
}

} // namespace
