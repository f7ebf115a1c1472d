// taskorn as a user runs it: the command line, and capture text on standard input
// through to the bytes of the logs.
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {

using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

using Logs = std::map<std::string, std::string>;

const std::string banner =
    "\n"
    "TASKORN 1.01  (c) 2026 the BBS log suite developers\n"
    "Message captures appended to conference logs; free software.\n";

const std::string usage =
    "\n"
    "PKUNZIP -c filespec1 *.CAP | TASKORN filespec2\n"
    "\n"
    "   archive       is the name of the compressed log file\n"
    "   filespec1     is a file specification for the archive(e.g. 'REMOTE.ZIP')\n"
    "   filespec2     is a file specification for the log file(e.g. 'REMOTE')\n"
    "                 to which '00.LOG' and '01.LOG' and such are appended to\n"
    "                 form the final log filespecs.\n";

RunResult taskorn(const ScratchDir& dir, const std::string& input, const std::string& prefix = "REMOTE")
{
    RunOptions options;
    options.stdin_bytes = input;
    options.working_dir = dir.path();
    return run_program(TASKORN_PATH, {prefix}, options);
}

Logs files_in(const ScratchDir& dir)
{
    Logs logs;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        logs[entry.path().filename().string()] = read_file(entry.path().string());
    return logs;
}

// Two conferences, a SEEN-BY block, blanks to cut and empty lines to collapse.
const std::string capture =
    "Scanning (1) Main Board\n"
    "Date: 03-14-93  21:07\n"
    "From: A. Sysop\n"
    "  Hello there.   \n"
    "\n"
    "\n"
    "Bye.\n"
    "SEEN-BY: 100/1 100/2\n"
    "<<<>>>\n"
    "Scanning (12) Echo\n"
    "Date: 03-15-93  08:00\n"
    "Reply text\n"
    "<<<>>>   \n";

const Logs capture_logs = {
    {"REMOTE01.log", "Date: 03-14-93  21:07\r\nFrom: A. Sysop\r\n  Hello there.\r\n\r\nBye.\r\n\r\n\r\n"},
    {"REMOTE12.log", "Date: 03-15-93  08:00\r\nReply text\r\n\r\n"},
};

TEST(Taskorn, WrongArgumentCountPrintsUsage)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                  std::vector<std::string>{"A", "B"}}) {
        ScratchDir dir;
        RunOptions options;
        options.stdin_bytes = capture;
        options.working_dir = dir.path();
        RunResult r = run_program(TASKORN_PATH, args, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, banner + usage);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST(Taskorn, HelpAndVersion)
{
    RunResult help = run_program(TASKORN_PATH, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, banner + usage);
    RunResult version = run_program(TASKORN_PATH, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "TASKORN 1.01\n");
}

TEST(Taskorn, CaptureBecomesConferenceLogs)
{
    ScratchDir dir;
    RunResult r = taskorn(dir, capture);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files_in(dir), capture_logs);
}

TEST(Taskorn, CrLfAndLfInputGiveTheSameLogs)
{
    std::string crlf;
    for (char c : capture)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ScratchDir dir;
    EXPECT_EQ(taskorn(dir, crlf).status, 0);
    EXPECT_EQ(files_in(dir), capture_logs);
}

TEST(Taskorn, TwoRunsDoubleEachLog)
{
    ScratchDir dir;
    taskorn(dir, capture);
    taskorn(dir, capture);
    Logs doubled;
    for (const auto& [name, text] : capture_logs)
        doubled[name] = text + text;
    EXPECT_EQ(files_in(dir), doubled);
}

TEST(Taskorn, NoScanHeaderMeansNoFile)
{
    ScratchDir dir;
    RunResult r = taskorn(dir, "Date: 1\ntext\n<<<>>>\n scanning (1)\nScanning\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Taskorn, LinesBeforeTheFirstScanHeaderNeverReachALog)
{
    ScratchDir dir;
    RunResult r = taskorn(dir, "Date: 1\nwhole message before\n<<<>>>\n" + capture);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(files_in(dir), capture_logs);
}

// "Scanning " and blanks ends the skipping, but once normalised it names no
// conference: the message after it has no log.
TEST(Taskorn, BlankScanHeaderEndsSkippingButSetsNoConference)
{
    ScratchDir dir;
    RunResult r = taskorn(dir, "Date: 0\nbefore\n<<<>>>\nScanning    \nDate: 1\nlost\n<<<>>>\n" + capture);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(files_in(dir), capture_logs);
}

TEST(Taskorn, EndOfFileMarkMidLineEndsTheInput)
{
    ScratchDir dir;
    RunResult r = taskorn(dir, "Scanning (2)\nDate: 1\nkept  \x1A  lost\nlost\n<<<>>>\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(files_in(dir), (Logs{{"REMOTE02.log", "Date: 1\r\nkept\r\n"}}));
}

TEST(Taskorn, LongLinesArriveIn255CharacterPieces)
{
    const std::string a255(255, 'a'), b45(45, 'b');
    ScratchDir dir;
    RunResult r = taskorn(dir, "Scanning (3)\nDate: 1\n" + a255 + "\n" + a255 + b45 + "\nend\n" +
                                   // the second piece is tested by its own first character
                                   a255 + "<<<>>>\nafter\n<<<>>>\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(files_in(dir),
              (Logs{{"REMOTE03.log", "Date: 1\r\n" + a255 + "\r\n\r\n" + a255 + "\r\n" + b45 + "\r\nend\r\n" +
                                         a255 + "\r\n\r\n"}}));
}

TEST(Taskorn, EndOfFileMarkOfAnExistingLogIsReplaced)
{
    ScratchDir dir;
    write_file(dir / "REMOTE12.log", "old\r\n\x1A");
    EXPECT_EQ(taskorn(dir, capture).status, 0);
    EXPECT_EQ(read_file(dir / "REMOTE12.log"), "old\r\n" + capture_logs.at("REMOTE12.log"));
}

TEST(Taskorn, ConferenceAbove99IsDroppedSilently)
{
    ScratchDir dir;
    RunResult r = taskorn(dir, "Scanning (100)\nDate: 1\nlost\n<<<>>>\n"
                               "Scanning (99999999999999999999999)\nDate: 2\nlost\n<<<>>>\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Real files nobody here wrote, as the text of a message: nothing may crash, and
// every line reaches the log with CR LF and without trailing blanks.
TEST(Taskorn, CorpusFilesAsMessageText)
{
    const std::filesystem::path corpus = SUITE_CORPUS_DIR;
    if (!std::filesystem::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        ScratchDir dir;
        RunResult r = taskorn(dir, "Scanning (5)\nDate: 1\n" + read_file(entry.path().string()));
        ASSERT_EQ(r.status, 0);
        const std::string log = read_file(dir / "REMOTE05.log");
        ASSERT_EQ(log.substr(0, 9), "Date: 1\r\n");
        for (std::size_t i = 0; i < log.size(); ++i) {
            if (log[i] == '\n') {
                ASSERT_TRUE(i > 0 && log[i - 1] == '\r') << "bare line feed at " << i;
            }
            if (log[i] == '\r') {
                ASSERT_TRUE(i + 1 < log.size() && log[i + 1] == '\n') << "bare CR at " << i;
            }
            ASSERT_NE(log[i], '\x1A');
        }
        ASSERT_EQ(log.find(" \r\n"), std::string::npos);
        ASSERT_EQ(log.find("\r\n\r\n\r\n"), std::string::npos) << "empty lines not collapsed";
    }
    EXPECT_GT(files, 0);
}

} // namespace
