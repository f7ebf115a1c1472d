// taskorn against real failures: a full device, a file-size limit, logs that cannot
// be opened, standard input that cannot be read, input that stops mid-line. What a
// log held before stays byte for byte.
#include "dos_runtime/conference_log_name.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

const std::string banner =
    "\n"
    "TASKORN 1.01  (c) 2026 the BBS log suite developers\n"
    "Message captures appended to conference logs; free software.\n";

const std::string no_space = "Error writing file: No space left on device\n";
const std::string kept = "kept from before\r\n";

RunResult taskorn(const ScratchDir& dir, const std::string& input, RunOptions options = {})
{
    options.stdin_bytes = input;
    options.working_dir = dir.path();
    return run_program(TASKORN_PATH, {"REMOTE"}, options);
}

// A message of `lines` lines in the given conference, and its text in the log.
std::string message(int conference, int lines)
{
    std::string text = "Scanning (" + std::to_string(conference) + ")\nDate: 1\n";
    for (int i = 0; i < lines; ++i)
        text += "line " + std::to_string(i) + " of a long message, with a few words in it\n";
    return text + "<<<>>>\n";
}

std::string as_logged(const std::string& capture)
{
    std::string log;
    bool in_message = false;
    std::size_t start = 0;
    while (start < capture.size()) {
        std::size_t end = capture.find('\n', start);
        const std::string line = capture.substr(start, end - start);
        start = end + 1;
        if (line.rfind("Date: ", 0) == 0)
            in_message = true;
        if (line == "<<<>>>") {
            log += "\r\n";
            in_message = false;
        } else if (in_message) {
            log += line + "\r\n";
        }
    }
    return log;
}

// The text fits the log's buffer, so the full device shows when the log is closed
// at the change to conference 2; the run goes on and the other log is written. At
// the end a line tells how many messages the refused log did not take.
TEST(TaskornFaults, FullDeviceNoticedAtClose)
{
    ScratchDir dir;
    std::filesystem::create_symlink("/dev/full", dir / "REMOTE01.log");
    write_file(dir / "REMOTE02.log", kept);
    RunResult r = taskorn(dir, message(1, 3) + message(2, 2));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, no_space + "REMOTE01.log: 1 message not written after the refused write\n");
    EXPECT_EQ(read_file(dir / "REMOTE02.log"), kept + as_logged(message(2, 2)));
}

// The full device refuses a full buffer in the middle of a long message: the run
// stops one line later. What follows would create REMOTE02.log and append to
// REMOTE03.log; neither happens, and far less than the whole input is read (the
// input is read 64 KiB at a time, and the pipe holds 64 KiB more). The message cut
// is counted as not written (the input after it is not read).
TEST(TaskornFaults, FullDeviceMidMessageEndsTheRun)
{
    ScratchDir dir;
    std::filesystem::create_symlink("/dev/full", dir / "REMOTE01.log");
    write_file(dir / "REMOTE03.log", kept);
    std::string input = message(1, 6000) + message(2, 1); // some 300 KB: more than the log's buffer
    while (input.size() < 4'000'000)
        input += message(3, 50);
    RunResult r = taskorn(dir, input);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, no_space + "REMOTE01.log: 1 message not written after the refused write\n");
    EXPECT_FALSE(file_exists(dir / "REMOTE02.log"));
    EXPECT_EQ(read_file(dir / "REMOTE03.log"), kept);
    EXPECT_LT(r.stdin_consumed, 1'000'000u);
}

// The limit is reached while a run appends: the log keeps what it held and then
// only whole messages. (It used to keep as much of the text as fitted, cut at the
// limit inside a message; then what a refused write put in was taken back whole.)
// A message longer than the log's buffer goes whole or not at all; of short
// messages, every one that fits stays, the refused piece cut back to the end of
// its last whole message, and the others are counted at the end.
TEST(TaskornFaults, FileSizeLimitMidRun)
{
    for (const int lines : {5000, 40}) {
        ScratchDir dir;
        write_file(dir / "REMOTE04.log", kept);
        std::string input;
        std::vector<std::string> whole{kept}; // the log after each whole message
        for (int m = 0; m < (lines == 5000 ? 2 : 400); ++m) {
            input += message(4, lines);
            whole.push_back(whole.back() + as_logged(message(4, lines)));
        }
        RunOptions options;
        options.file_size_limit = 100'000;
        RunResult r = taskorn(dir, input, options);
        const std::string log = read_file(dir / "REMOTE04.log");
        // The longest run of whole messages within the limit.
        std::size_t fitting = 0;
        while (fitting + 1 < whole.size() && whole[fitting + 1].size() <= 100'000u)
            ++fitting;
        EXPECT_EQ(log, whole[fitting]) << lines << ": " << log.size();
        EXPECT_EQ(r.status, 3) << lines;
        // The run ends one line after the write that found the limit: the messages
        // read by then that did not fit are counted.
        EXPECT_TRUE(r.err.rfind("Error writing file: File too large\nREMOTE04.log: ", 0) == 0) << r.err;
        EXPECT_NE(r.err.find(" not written after the refused write\n"), std::string::npos) << r.err;
        if (lines == 5000) {
            EXPECT_EQ(log, kept);
        }
    }
}

struct OpenFailureCase {
    const char* name;
    std::string prefix;          // relative to the scratch folder
    std::vector<int> failing;    // the conferences whose log cannot be opened, in order
    std::string reason;          // the system's text for the error
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }

class TaskornCannotOpen : public ::testing::TestWithParam<OpenFailureCase> {};

// Messages under 1, 2 and 1 again: a log that cannot be opened is reported once per
// conference, nothing is created or changed in its place, and the run goes on to
// the end, writing the logs that can be opened.
TEST_P(TaskornCannotOpen, ReportedOncePerConferenceAndStatus3)
{
    const OpenFailureCase& c = GetParam();
    ScratchDir dir;
    std::filesystem::create_directory(dir / "REMOTE01.log");
    write_file(dir / "REMOTE02.log", kept);
    write_file(dir / "file", kept);
    RunOptions options;
    options.stdin_bytes = message(1, 2) + message(2, 2) + message(1, 2);
    options.working_dir = dir.path();
    RunResult r = run_program(TASKORN_PATH, {c.prefix}, options);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, banner);
    std::string reports;
    for (int conference : c.failing)
        reports += "Unable to open output file '" + dos::conference_log_name(c.prefix, conference) + "': " +
                   c.reason + "\n";
    EXPECT_EQ(r.err, reports);
    const bool second_written = std::find(c.failing.begin(), c.failing.end(), 2) == c.failing.end();
    EXPECT_EQ(read_file(dir / "REMOTE02.log"), second_written ? kept + as_logged(message(2, 2)) : kept);
    EXPECT_EQ(read_file(dir / "file"), kept);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "REMOTE01.log"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"REMOTE01.log", "REMOTE02.log", "file"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TaskornCannotOpen,
    ::testing::Values(OpenFailureCase{"missing_folder", "missing/REMOTE", {1, 2}, "No such file or directory"},
                      OpenFailureCase{"folder_in_place_of_the_log", "REMOTE", {1}, "Is a directory"},
                      OpenFailureCase{"path_through_a_file", "file/REMOTE", {1, 2}, "Not a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TaskornFaults, LogWithoutWritePermission)
{
    ScratchDir dir;
    write_file(dir / "REMOTE01.log", kept);
    chmod((dir / "REMOTE01.log").c_str(), 0444);
    if (!dir.hand_to_unprivileged_user())
        GTEST_SKIP() << "running as root, and the unprivileged user cannot be taken on here: file permissions would not apply";
    RunOptions options;
    options.unprivileged = true;
    RunResult r = taskorn(dir, message(1, 2), options);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Unable to open output file 'REMOTE01.log': Permission denied\n");
    EXPECT_EQ(read_file(dir / "REMOTE01.log"), kept);
}

// A read error was once taken for the end of the input, which made a cut conversion
// look whole: it is reported, with status 3. Nothing was routed.
TEST(TaskornFaults, UnreadableStandardInput)
{
    ScratchDir dir;
    ScratchDir input_dir;
    RunOptions options;
    options.stdin_path = input_dir.path();
    RunResult r = taskorn(dir, "", options);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, "Error reading standard input: Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Input that stops in the middle of a line, inside a message: the piece is its
// last line, with its own line end, and the message simply stays open.
TEST(TaskornFaults, InputEndsMidLine)
{
    ScratchDir dir;
    write_file(dir / "REMOTE06.log", kept);
    RunResult r = taskorn(dir, "Scanning (6)\nDate: 1\nfirst\npartial line   ");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / "REMOTE06.log"), kept + "Date: 1\r\nfirst\r\npartial line\r\n");
}

} // namespace
