// Faults injected for real into the program's logs and input: each test checks the
// message, the exit status, and that what a log held before is still there.
#include "dos_runtime/testing/archive_builder.h"
#include "packet_log/testing/packet_builder.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace packet_test;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

const std::string kept = "earlier messages\r\n";
const std::string no_message_found =
    "No message found on standard input: is it a QWK packet or its MESSAGES.DAT?\n";

RunResult morbit(const ScratchDir& dir, const std::string& input, const std::string& prefix = "REMOTE",
                 long file_size_limit = -1)
{
    RunOptions options;
    options.stdin_bytes = input;
    options.working_dir = dir.path();
    options.file_size_limit = file_size_limit;
    return run_program(MORBIT_PATH, {prefix}, options);
}

TestMessage message(std::uint8_t conference, const std::string& text)
{
    TestMessage m;
    m.conference = conference;
    m.text = text;
    return m;
}

std::string long_text(std::size_t lines)
{
    std::vector<std::string> v;
    for (std::size_t i = 0; i < lines; ++i)
        v.push_back("line " + std::to_string(i) + " of a long message");
    return qwk_lines(v);
}

// The disk is full for conference 1's log: reported once, whether the failure shows
// in the middle of the run or only when the last bytes are written at the close;
// the other log is written in full.
TEST(MorbitFaults, DiskFull)
{
    for (std::size_t lines : {1u, 12000u}) {
        ScratchDir dir;
        ASSERT_EQ(symlink("/dev/full", (dir / "REMOTE01.log").c_str()), 0);
        write_file(dir / "REMOTE00.log", kept);
        TestMessage ok = message(0, qwk_lines({"fine"}));
        const RunResult r = morbit(dir, packet({message(1, long_text(lines)), ok,
                                                message(1, long_text(lines))}));
        EXPECT_EQ(r.status, 3) << lines;
        // And at the end, how many messages the refused log did not take: both.
        EXPECT_EQ(r.err, "Error writing file: No space left on device\n"
                         "REMOTE01.log: 2 messages not written after the refused write\n")
            << lines;
        EXPECT_EQ(read_file(dir / "REMOTE00.log"), kept + logged_heading(ok) + "fine\r\n");
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "REMOTE01.log"));
    }
}

// A write that failed outweighs damage in the same packet: status 3, not 5, whichever
// came first; both are told.
TEST(MorbitFaults, FailedWriteWinsOverDamage)
{
    TestMessage to_full = message(1, long_text(3));
    TestMessage fine = message(2, qwk_lines({"fine"}));
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"damage_first", packet({fine}) + "zz" + message_records(to_full)},
        {"damage_after", packet({to_full, fine}) + "zz" + message_records(fine)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        ASSERT_EQ(symlink("/dev/full", (dir / "REMOTE01.log").c_str()), 0);
        const RunResult r = morbit(dir, c.input);
        EXPECT_EQ(r.status, 3);
        EXPECT_NE(r.err.find("Error writing file: No space left on device\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Not a message: 2 bytes passed over at offset "), std::string::npos) << r.err;
        EXPECT_NE(read_file(dir / "REMOTE02.log").find("fine\r\n"), std::string::npos);
    }
}

// An evicted slot's log is closed at once; a failure there is reported too.
TEST(MorbitFaults, DiskFullFoundWhenASlotIsGivenUp)
{
    ScratchDir dir;
    ASSERT_EQ(symlink("/dev/full", (dir / "REMOTE01.log").c_str()), 0);
    std::vector<TestMessage> messages;
    for (std::uint8_t c = 1; c <= 5; ++c)
        messages.push_back(message(c, qwk_lines({"x"})));
    const RunResult r = morbit(dir, packet(messages));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Error writing file: No space left on device\n"
                     "REMOTE01.log: 1 message not written after the refused write\n");
    EXPECT_EQ(read_file(dir / "REMOTE05.log"), logged_heading(messages[4]) + "x\r\n");
}

TEST(MorbitFaults, FileSizeLimitInTheMiddleOfALongRun)
{
    ScratchDir dir;
    write_file(dir / "REMOTE00.log", kept);
    const long limit = 20000;
    const RunResult r = morbit(dir, packet({message(0, long_text(3000))}), "REMOTE", limit);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Error writing file: File too large\n"
                     "REMOTE00.log: 1 message not written after the refused write\n");
    // The message fits the log's buffer and goes as one piece, refused at the limit:
    // what that write put in is taken back, so the log holds what it held and no half
    // message (it used to end at the limit, inside the message).
    EXPECT_EQ(read_file(dir / "REMOTE00.log"), kept);
}

// Messages of conferences 2, 0 and 2 again, with a prefix whose logs cannot be
// opened (or only conference 2's): each failed log is reported once, its messages
// are dropped, every other log is written, and the status says so.
struct OpenFailureCase {
    const char* name;
    std::string prefix; // relative to the scratch folder, which holds folder/inside and R02.log/
    std::string message;
    bool conference_0_logged;
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }

class MorbitCannotOpen : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(MorbitCannotOpen, ReportsOncePerConferenceAndWritesTheRest)
{
    const OpenFailureCase& c = GetParam();
    ScratchDir dir;
    std::filesystem::create_directory(dir / "R02.log");
    std::filesystem::create_directory(dir / "folder");
    write_file(dir / "folder/inside", kept);
    write_file(dir / "R00.log", kept);
    TestMessage ok = message(0, qwk_lines({"fine"}));
    const RunResult r = morbit(dir, packet({message(2, qwk_lines({"a"})), ok, message(2, qwk_lines({"b"}))}), c.prefix);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(read_file(dir / "R00.log"), kept + (c.conference_0_logged ? logged_heading(ok) + "fine\r\n" : ""));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "R02.log"));
    EXPECT_EQ(read_file(dir / "folder/inside"), kept);
    EXPECT_FALSE(file_exists(dir / "missing"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MorbitCannotOpen,
    ::testing::Values(
        OpenFailureCase{"directory_in_place_of_the_log", "R",
                        "Unable to open output file 'R02.log': Is a directory\n", true},
        OpenFailureCase{"missing_directory", "missing/R",
                        "Unable to open output file 'missing/R02.log': No such file or directory\n"
                        "Unable to open output file 'missing/R00.log': No such file or directory\n",
                        false},
        OpenFailureCase{"path_through_a_file", "folder/inside/R",
                        "Unable to open output file 'folder/inside/R02.log': Not a directory\n"
                        "Unable to open output file 'folder/inside/R00.log': Not a directory\n",
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MorbitFaults, LogWithoutWritePermission)
{
    ScratchDir dir;
    write_file(dir / "REMOTE00.log", kept);
    chmod((dir / "REMOTE00.log").c_str(), 0444);
    if (!dir.hand_to_unprivileged_user())
        GTEST_SKIP() << "running as root, and the unprivileged user cannot be taken on here: file permissions would not apply";
    RunOptions options;
    options.stdin_bytes = packet({message(0, "a\xE3")});
    options.working_dir = dir.path();
    options.unprivileged = true;
    const RunResult r = run_program(MORBIT_PATH, {"REMOTE"}, options);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Unable to open output file 'REMOTE00.log': Permission denied\n");
    EXPECT_EQ(read_file(dir / "REMOTE00.log"), kept);
}

// A read error was once taken for the end of the input, which made a cut conversion
// look whole: it is reported, with status 3. No header, nothing written.
TEST(MorbitFaults, StandardInputThatFailsToRead)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir / "input");
    RunOptions options;
    options.stdin_path = dir / "input";
    options.working_dir = dir.path();
    const RunResult r = run_program(MORBIT_PATH, {"REMOTE"}, options);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Error reading standard input: Is a directory\n");
    EXPECT_FALSE(file_exists(dir / "REMOTE00.log"));
}

TEST(MorbitFaults, InputEndingInTheMiddle)
{
    TestMessage m = message(0, qwk_lines({"one", "two", "\x1B[1;3"}));
    const std::string input = packet({m});
    struct Cut {
        std::size_t length;
        std::string logged; // after the heading; nullptr-like "-" for no log at all
    };
    const std::size_t text_at = 256;
    for (const Cut& c : {Cut{128 + 124, "-"},          // in the 5 bytes after the flag
                         Cut{text_at, ""},              // right after the header
                         Cut{text_at + 6, "one\r\ntw\r\n"},   // in a line
                         Cut{text_at + 11, "one\r\ntwo\r\n"}}) { // in an escape sequence
        ScratchDir dir;
        write_file(dir / "REMOTE00.log", kept);
        const RunResult r = morbit(dir, input.substr(0, c.length));
        // Cut before its first header was whole, the input holds no message at all,
        // but more than its first record: status 5.
        EXPECT_EQ(r.status, c.logged == "-" ? 5 : 0) << c.length;
        EXPECT_EQ(r.err, c.logged == "-" ? no_message_found : "") << c.length;
        EXPECT_EQ(read_file(dir / "REMOTE00.log"),
                  kept + (c.logged == "-" ? "" : logged_heading(m) + c.logged)) << c.length;
    }
}

// Runs morbit REMOTE on in.dat with its standard streams changed as the options say;
// returns the exit status, or 128 + the signal.
int morbit_status(const ScratchDir& dir, testing_support::RunOptions options)
{
    options.working_dir = dir.path();
    options.stdin_path = dir / "in.dat";
    return testing_support::run_program(MORBIT_PATH, {"REMOTE"}, options).status;
}

// The banner only shows that the program started: a reader of standard output that
// went away must not stop the packet from being logged.
TEST(MorbitFaults, VanishedReaderOfTheBanner)
{
    ScratchDir dir;
    TestMessage m = message(0, qwk_lines({"logged"}));
    write_file(dir / "in.dat", packet({m}));
    const int status = morbit_status(dir, testing_support::stdout_reader_gone_options());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(dir / "REMOTE00.log"), logged_heading(m) + "logged\r\n");
}

// Started with standard error closed, the program must not let a log take its place
// and receive the messages meant for it.
TEST(MorbitFaults, ClosedStandardErrorIsNotALog)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir / "REMOTE01.log");
    TestMessage first = message(0, qwk_lines({"one"}));
    TestMessage second = message(0, qwk_lines({"two"}));
    write_file(dir / "in.dat", packet({first, message(1, qwk_lines({"lost"})), second}));
    const int status = morbit_status(dir, testing_support::closed_fds_options({STDERR_FILENO}));
    EXPECT_EQ(status, 3);
    EXPECT_EQ(read_file(dir / "REMOTE00.log"), logged_heading(first) + "one\r\n" + logged_heading(second) + "two\r\n");
}

// A changed byte in the compressed MESSAGES.DAT: the member is read to its end even
// when its messages seem to end before it, so that its checksum is always checked.
// It once ended the run with status 0 and a part of the messages in about half the
// places tried; the archive error and status 3 are given in every one, after the
// whole messages read before the damage.
TEST(MorbitFaults, DamagedArchiveIsAlwaysReported)
{
    // Text that does not compress to almost nothing: numbers from a small generator.
    std::uint32_t seed = 12345;
    std::vector<TestMessage> messages;
    for (int i = 0; i < 200; ++i) {
        std::vector<std::string> lines{"message " + std::to_string(i)};
        for (int l = 0; l < 8; ++l) {
            std::string line;
            for (int w = 0; w < 8; ++w) {
                seed = seed * 1103515245u + 12345u;
                line += std::to_string(seed >> 12) + " ";
            }
            lines.push_back(line + "end");
        }
        TestMessage m = message(static_cast<std::uint8_t>(i % 2), qwk_lines(lines));
        m.number = std::to_string(i);
        messages.push_back(m);
    }
    const std::string zip = dos_testing::make_archive(dos_testing::ArchiveKind::zip, {{"MESSAGES.DAT", packet(messages)}});
    const std::size_t name_size = static_cast<unsigned char>(zip[26]) | static_cast<unsigned char>(zip[27]) << 8;
    const std::size_t extra_size = static_cast<unsigned char>(zip[28]) | static_cast<unsigned char>(zip[29]) << 8;
    const std::size_t data_start = 30 + name_size + extra_size;
    const std::size_t data_end = zip.size() - 200; // before the descriptor and the directory
    ASSERT_GT(data_end, data_start + 1000);
    const std::string first_entry = logged_heading(messages[0]) + "message 0\r\n";
    const std::string archive_failure = "Error reading the archive on standard input: ";
    for (int place = 1; place <= 8; ++place) {
        const std::size_t at = data_start + (data_end - data_start) * static_cast<std::size_t>(place) / 9;
        std::string damaged = zip;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x55);
        ScratchDir dir;
        const RunResult r = morbit(dir, damaged);
        SCOPED_TRACE("byte " + std::to_string(at));
        EXPECT_EQ(r.status, 3);
        // The archive error is the last line; stretches of damaged text may come before it.
        ASSERT_FALSE(r.err.empty());
        const std::size_t last_line = r.err.rfind('\n', r.err.size() - 2);
        const std::string last = r.err.substr(last_line == std::string::npos ? 0 : last_line + 1);
        EXPECT_EQ(last.rfind(archive_failure, 0), 0u) << r.err;
        EXPECT_EQ(last.find('\n'), last.size() - 1) << r.err;
        // The messages read before the damage are logged whole, from the first on (a
        // damaged first piece of compressed data gives none).
        if (file_exists(dir / "REMOTE00.log")) {
            EXPECT_EQ(read_file(dir / "REMOTE00.log").rfind(first_entry, 0), 0u);
        }
    }
}

} // namespace
