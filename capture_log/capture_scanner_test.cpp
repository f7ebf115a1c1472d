// Reading and normalising lines, skipping to the first scan header, and the main
// loop's stop after a failed write, with a line source whose reads can be counted.
#include "capture_log/capture_scanner.h"
#include "capture_log/capture_state.h"
#include "test_support/listed_lines.h"
#include "test_support/scratch_dir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace {

using capture_log::CaptureState;
using testing_support::ListedLines;
using testing_support::read_file;
using testing_support::ScratchDir;

struct NormaliseCase {
    std::string raw; // as read
    std::string text;
};

TEST(CaptureScanner, KeptLengthCutsTrailingBlanksAtTheLineFeedOrFirstNul)
{
    const NormaliseCase cases[] = {
        {"abc\n", "abc"},
        {"abc   \n", "abc"},
        {"   \n", ""},
        {"\n", ""},
        {"abc", "abc"},                         // a last line without a newline
        {"  lead", "  lead"},
        {"tab\t\n", "tab\t"},                   // only the blank counts
        {"a \t \x01 \n", "a \t \x01"},
        {std::string("ab\0cd  \n", 8), "ab"},   // a NUL ends the scan
        {std::string("\0abc\n", 5), ""},
        {std::string(255, 'x'), std::string(255, 'x')},
        {std::string(254, 'x') + " ", std::string(254, 'x')},
    };
    for (const auto& c : cases) {
        const dos::TextLine line = dos::text_line_of(c.raw.data(), c.raw.size());
        const int length = capture_log::kept_length(line);
        EXPECT_EQ(std::string(line.text, static_cast<std::size_t>(length)), c.text) << c.raw;
    }
}

TEST(CaptureScanner, ScanHeaderTestedOnTheLineAsRead)
{
    const struct {
        std::string raw;
        bool header;
    } cases[] = {
        {"Scanning (1) Main\n", true},
        {"Scanning \n", true},
        {"Scanning      \n", true},
        {"Scanning ", true},
        {"Scanning\n", false},
        {"Scanning", false},
        {"scanning (1)\n", false},
        {" Scanning (1)\n", false},
        {std::string("Scann\0ing (1)\n", 14), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capture_log::begins_with_scan_header(c.raw.data(), c.raw.size()), c.header) << c.raw;
}

struct Reports {
    ScratchDir dir;
    int fd = open((dir / "reports").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ~Reports() { close(fd); }
    std::string text() const { return read_file(dir / "reports"); }
};

TEST(CaptureScanner, RoutesFromTheFirstScanHeaderOn)
{
    ScratchDir logs;
    Reports reports;
    CaptureState state(logs / "R", reports.fd);
    ListedLines input({"Date: a\n", "skipped\n", "<<<>>>\n", "Scanning (2)\n", "Date: b\n",
                       "kept  \n", "<<<>>>"});
    capture_log::scan_capture(input, state);
    EXPECT_EQ(input.reads(), 7u);
    EXPECT_EQ(read_file(logs / "R02.log"), "Date: b\r\nkept\r\n\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(logs.path()), {}), 1);
}

// Lines of `text_length` characters in conference 1 whose log is a full device:
// the write that hands the log's first full buffer over fails (a small buffer: one
// message is no run of messages), exactly one more line is read, and nothing after it.
// At the end, the message the log did not take is counted.
TEST(CaptureScanner, FailedWriteEndsTheRunOneLineLater)
{
    for (std::size_t text_length : {1u, 98u, 99u, 254u}) {
        SCOPED_TRACE(text_length);
        ScratchDir logs;
        Reports reports;
        std::filesystem::create_symlink("/dev/full", logs / "R01.log");
        std::vector<std::string> lines = {"Scanning (1)\n", "Date: a\n"};
        std::size_t logged = 9; // "Date: a" CR LF
        std::size_t failing_line = 0;
        while (logged <= 2 * capture_log::ConferenceLogs::small_buffer_size) {
            lines.push_back(std::string(text_length, 'x') + "\n");
            logged += text_length + 2;
            if (failing_line == 0 && logged > capture_log::ConferenceLogs::small_buffer_size)
                failing_line = lines.size(); // the read that delivered it, counted from 1
        }
        ASSERT_NE(failing_line, 0u);
        ListedLines input(lines);
        CaptureState state(logs / "R", reports.fd);
        capture_log::scan_capture(input, state);
        EXPECT_EQ(input.reads(), failing_line + 1);
        EXPECT_EQ(reports.text(), "Error writing file: No space left on device\n" + (logs / "R01.log") +
                                      ": 1 message not written after the refused write\n");
        EXPECT_TRUE(state.failure_reported);
        EXPECT_EQ(state.logs.open_count(), 0u);
    }
}

// A failure that shows only when the log is closed at the end does not shorten
// the run: every line is read, and the failure is reported once, with the message
// the log did not take.
TEST(CaptureScanner, FailureFoundAtTheEndReadsEverything)
{
    ScratchDir logs;
    Reports reports;
    std::filesystem::create_symlink("/dev/full", logs / "R01.log");
    ListedLines input({"Scanning (1)\n", "Date: a\n", "short\n", "<<<>>>\n", "after\n"});
    CaptureState state(logs / "R", reports.fd);
    capture_log::scan_capture(input, state);
    EXPECT_EQ(input.reads(), 5u);
    EXPECT_EQ(reports.text(), "Error writing file: No space left on device\n" + (logs / "R01.log") +
                                  ": 1 message not written after the refused write\n");
    EXPECT_TRUE(state.failure_reported);
}

TEST(CaptureScanner, NoScanHeaderNoLog)
{
    ScratchDir logs;
    Reports reports;
    ListedLines input({"Date: a\n", "text\n", "<<<>>>\n", "Scanning\n"});
    CaptureState state(logs / "R", reports.fd);
    capture_log::scan_capture(input, state);
    EXPECT_EQ(input.reads(), 4u);
    EXPECT_TRUE(std::filesystem::is_empty(logs.path()));
    EXPECT_EQ(reports.text(), "");
}

} // namespace
