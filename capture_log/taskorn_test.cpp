// taskorn as a user runs it: the command line, and capture text on standard input
// through to the bytes of the logs.
#include "test_support/corpus_files.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <vector>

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
// The note at the end of a run that dropped messages of conferences above 99.
std::string dropped_above_99(int messages)
{
    return "Messages of conferences above 99, dropped: " + std::to_string(messages) +
           " (--all-conferences gives each conference its own log)\n";
}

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

// Options and the prefix in any order; anything but exactly one prefix is a wrong
// command line, and an option alone is not a prefix.
TEST(Taskorn, OptionsStandAnywhere)
{
    const struct {
        std::vector<std::string> args;
        int status;
        const char* log; // the one log the run leaves; nullptr: none
        const char* text = "Date: 1\r\n\r\n";
        const char* err = ""; // a wrong command line says what was wrong
    } cases[] = {
        {{"--all-conferences", "R"}, 0, "R4001.log"},
        {{"R", "--all-conferences"}, 0, "R4001.log"},
        {{"--all-conferences", "--all-conferences", "R"}, 0, "R4001.log"},
        // 4001 has no log without the option: the message is dropped, and that is told
        {{"R"}, 0, nullptr, "",
         "Messages of conferences above 99, dropped: 1 (--all-conferences gives each conference its own log)\n"},
        {{"--all-conferences"}, 1, nullptr, "", "No name given; one is needed\n"},
        {{"--all-conferences", "R", "S"}, 1, nullptr, "", "2 names given (R, S); one is needed\n"},
        // a second prefix, not the option
        {{"-all-conferences", "R"}, 1, nullptr, "", "2 names given (-all-conferences, R); one is needed\n"},
        {{"--utf8", "R", "--all-conferences"}, 0, "R4001.log", "Date: 1\n\n"},
        {{"--utf8", "--all-conferences"}, 1, nullptr, "", "No name given; one is needed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        ScratchDir dir;
        RunOptions options;
        options.stdin_bytes = "Scanning (4001)\nDate: 1\n<<<>>>\n";
        options.working_dir = dir.path();
        RunResult r = run_program(TASKORN_PATH, c.args, options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.status == 1 ? banner + usage : banner);
        EXPECT_EQ(r.err, c.err);
        const Logs expected = c.log ? Logs{{c.log, c.text}} : Logs{};
        EXPECT_EQ(files_in(dir), expected);
    }
}

// The help after the banner: the Linux command line, each option, examples, every
// exit status and the manual, in lines that fit a terminal. The usage text is for a
// wrong command line only.
TEST(Taskorn, HelpShowsTheLinuxUse)
{
    ScratchDir dir;
    RunOptions options;
    options.stdin_bytes = capture;
    options.working_dir = dir.path();
    RunResult help = run_program(TASKORN_PATH, {"--help"}, options);
    EXPECT_EQ(help.status, 0);
    ASSERT_EQ(help.out.rfind(banner + "\nUsage: taskorn [--all-conferences] [--utf8] PREFIX < CAPTURES\n", 0), 0u)
        << help.out;
    EXPECT_EQ(help.out.find("PKUNZIP"), std::string::npos);
    for (const char* part :
         {"\n  --all-conferences  ", "\n  --utf8  ", "\n  -h, --help  ", "\n  --version  ",
          "\nExamples:\n  taskorn LOGS/R < CAPS.ZIP\n", "\n  cat *.CAP | taskorn LOGS/R\n",
          "\n  taskorn --all-conferences --utf8 LOGS/R < CAPS.ZIP\n", "\nExit status:\n  0  ",
          "\n  1  ", "\n  3  ", "\nManual: man taskorn (in the source tree: man -l capture_log/taskorn.1)\n"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    EXPECT_EQ(help.out.back(), '\n');
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79u) << line;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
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

// A mark that more text follows once ended the input, and the text after it was lost;
// it ends one file (its last line), and the file after it is read on, as the next
// member of an archive is: here, the rest of the message.
TEST(Taskorn, EndOfFileMarkMidLineEndsAFile)
{
    ScratchDir dir;
    RunResult r = taskorn(dir, "Scanning (2)\nDate: 1\nkept  \x1A  next\nfile\n<<<>>>\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Files joined on standard input, read one after another: 2\n");
    EXPECT_EQ(files_in(dir), (Logs{{"REMOTE02.log", "Date: 1\r\nkept\r\n  next\r\nfile\r\n\r\n"}}));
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

// The messages of conferences above 99 were dropped without a word; they still are
// dropped, with status 0, and counted once at the end with the option that keeps
// them. Only messages count: a scan line above 99 with none under it, a message of
// conference 0 after it, and a date line inside a message do not.
TEST(Taskorn, ConferenceAbove99IsDroppedAndCounted)
{
    ScratchDir dir;
    RunResult r = taskorn(dir, "Scanning (100)\nDate: 1\nlost\nDate: inside\n<<<>>>\n"
                               "Scanning (99999999999999999999999)\nDate: 2\nlost\n<<<>>>\nDate: 3\n<<<>>>\n"
                               "Scanning (368) Far\nScanning (0)\nDate: 4\nkept\n<<<>>>\n"
                               "Scanning (368) Far\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, dropped_above_99(3));
    EXPECT_EQ(files_in(dir), (Logs{{"REMOTE00.log", "Date: 4\r\nkept\r\n\r\n"}}));

    ScratchDir none_dropped;
    r = taskorn(none_dropped, "Scanning (100)\nScanning (99)\nDate: 1\n<<<>>>\n");
    EXPECT_EQ(r.err, "");
}

// Conferences of today's boards: with --all-conferences each number up to 65535
// has its log, named from the number in full; larger ones are dropped and counted
// (655350 among them, which passes 65535 only at its last digit).
// Without the option only 07 has a log, and the other seven messages are counted.
TEST(Taskorn, AllConferencesGiveEachItsLog)
{
    std::string input;
    for (const char* conference : {"7", "300", "65536", "4001", "65535", "300", "99999999999999999999", "7", "655350"})
        input += std::string("Scanning (") + conference + ") Echo\nDate: " + conference + "\ntext\n<<<>>>\n";
    const auto logged = [](const std::string& date) { return "Date: " + date + "\r\ntext\r\n\r\n"; };

    ScratchDir all;
    RunOptions options;
    options.stdin_bytes = input;
    options.working_dir = all.path();
    RunResult r = run_program(TASKORN_PATH, {"R", "--all-conferences"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, "Messages dropped, their conference above 65535: 3\n");
    EXPECT_EQ(files_in(all), (Logs{{"R07.log", logged("7") + logged("7")},
                                   {"R300.log", logged("300") + logged("300")},
                                   {"R4001.log", logged("4001")},
                                   {"R65535.log", logged("65535")}}));

    ScratchDir two_digit;
    r = taskorn(two_digit, input, "R");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, dropped_above_99(7));
    EXPECT_EQ(files_in(two_digit), (Logs{{"R07.log", logged("7") + logged("7")}}));
}

// --utf8: the same lines as the default log, each byte as its code page 437 glyph
// (controls too, so nothing reaches a terminal that it would act on), LF line ends;
// the CR of CR LF input is still dropped and trailing blanks still cut, and an
// existing log's end-of-file mark is still replaced.
TEST(Taskorn, Utf8LogsHoldTheSameLines)
{
    const std::string input = "Scanning (5) Espa\xA4ol\r\n"
                              "Date: 03-14-93\r\n"
                              "suscripci\xA2n \xC9\xCD\xBB \x1B[1mbold\x7F\ttab\x01  \r\n"
                              "\r\n\r\n"
                              "SEEN-BY: 1/1\r\n"
                              "<<<>>>\r\n";
    ScratchDir dir;
    write_file(dir / "R05.log", "old\r\n\x1A");
    RunOptions options;
    options.stdin_bytes = input;
    options.working_dir = dir.path();
    RunResult r = run_program(TASKORN_PATH, {"--utf8", "R"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files_in(dir), (Logs{{"R05.log", "old\r\nDate: 03-14-93\nsuscripción ╔═╗ ←[1mbold⌂\ttab☺\n\n\n"}}));

    ScratchDir plain;
    EXPECT_EQ(taskorn(plain, input, "R").status, 0);
    EXPECT_EQ(files_in(plain),
              (Logs{{"R05.log", "Date: 03-14-93\r\nsuscripci\xA2n \xC9\xCD\xBB \x1B[1mbold\x7F\ttab\x01\r\n\r\n\r\n"}}));
}

// Real files nobody here wrote, as the text of a message: nothing may crash, and
// every line reaches the log with CR LF and without trailing blanks.
TEST(Taskorn, CorpusFilesAsMessageText)
{
    const std::filesystem::path corpus = SUITE_CORPUS_DIR;
    if (!std::filesystem::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    int files = 0;
    for (const auto& file : testing_support::corpus_files(corpus)) {
        SCOPED_TRACE(file.string());
        ++files;
        ScratchDir dir;
        RunResult r = taskorn(dir, "Scanning (5)\nDate: 1\n" + read_file(file.string()));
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
    if (files == 0)
        GTEST_SKIP() << "no file under " << corpus;
}

} // namespace
