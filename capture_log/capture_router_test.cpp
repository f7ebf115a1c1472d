// The line router: lines in, log bytes out.
#include "dos_runtime/conference_log_name.h"
#include "capture_log/capture_scanner.h"
#include "capture_log/capture_state.h"
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <tuple>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using capture_log::CaptureState;
using testing_support::read_file;
using testing_support::dos_text;
using testing_support::ScratchDir;

using Logs = std::map<std::string, std::string>; // file name -> content

// Every regular file in the folder, by name.
Logs files_in(const std::string& folder)
{
    Logs logs;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        logs[entry.path().filename().string()] = read_file(entry.path().string());
    return logs;
}

// Routes a line as the scanner hands it over: normalised.
void route(CaptureState& state, const std::string& text)
{
    ASSERT_LE(text.size(), 255u);
    const dos::TextLine line = dos::text_line_of(text.data(), text.size());
    capture_log::route_line(state, line.text, capture_log::kept_length(line));
}

// A router whose logs are "R" + nn + ".log" in a scratch folder and whose reports
// go to a file of their own.
class Router {
public:
    explicit Router(const std::string& prefix = "R", capture_log::CaptureOptions options = {},
                    std::size_t most_open_logs = capture_log::ConferenceLogs::most_open)
        : report_fd_(open((reports_ / "reports").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)),
          state_(logs_ / prefix, report_fd_, options, most_open_logs) {}
    ~Router() { close(report_fd_); }

    void lines(const std::string& text) // one line per newline
    {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            route(state_, text.substr(start, end - start));
            start = end + 1;
        }
    }
    void end() { capture_log::close_log(state_); }
    Logs logs() const { return files_in(logs_.path()); }
    std::string reports() const { return read_file(reports_ / "reports"); }
    CaptureState& state() { return state_; }
    const ScratchDir& folder() const { return logs_; }

private:
    ScratchDir logs_;
    ScratchDir reports_;
    int report_fd_;
    CaptureState state_;
};

struct RouteCase {
    const char* name;
    const char* input; // lines as the scanner hands them over, from its first scan header
    Logs expected;     // log text with plain newlines
};

void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

class RouteLines : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteLines, GivesTheseLogs)
{
    const RouteCase& c = GetParam();
    Router router;
    router.lines(c.input);
    router.end();
    Logs expected;
    for (const auto& [name, text] : c.expected)
        expected[name] = dos_text(text);
    EXPECT_EQ(router.logs(), expected);
    EXPECT_EQ(router.reports(), "");
    EXPECT_FALSE(router.state().failure_reported);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RouteLines,
    ::testing::Values(
        RouteCase{"message_from_date_to_separator",
                  "Scanning (1) Main\nDate: 01-02-93\nhello\n<<<>>>\n",
                  {{"R01.log", "Date: 01-02-93\nhello\n\n"}}},
        RouteCase{"lines_between_messages_dropped",
                  "Scanning (1)\nbefore\nDate: a\nin\n<<<>>>\nafter\nSEEN-BY: 1/1\n\n<<<>>>\n",
                  {{"R01.log", "Date: a\nin\n\n"}}},
        RouteCase{"keys_compared_exactly",
                  "Scanning (1)\ndate: a\n Date: a\nDATE: a\nDate:a\nDate: \nDate:\ntext\n<<<>>>\n",
                  {}},
        RouteCase{"date_line_inside_a_message_is_text",
                  "Scanning (1)\nDate: a\nDate: b\nx\n<<<>>>\n",
                  {{"R01.log", "Date: a\nDate: b\nx\n\n"}}},
        RouteCase{"scan_header_inside_a_message_is_text",
                  "Scanning (1)\nDate: a\nScanning (2)\n<<<>>>\nDate: b\n<<<>>>\n",
                  {{"R01.log", "Date: a\nScanning (2)\n\nDate: b\n\n"}}},
        RouteCase{"separator_with_trailing_blanks_ends_the_message",
                  "Scanning (1)\nDate: a\n<<<>>>x\n <<<>>>\n<<<>>> x\n<<<>>>   \nlost\n",
                  {{"R01.log", "Date: a\n<<<>>>x\n <<<>>>\n<<<>>> x\n\n"}}},
        RouteCase{"seen_by_block_after_text_leaves_one_empty_line",
                  "Scanning (1)\nDate: a\ntext\nSEEN-BY: 1/1\nSEEN-BY: 1/2 1/3\nmore\n<<<>>>\n",
                  {{"R01.log", "Date: a\ntext\n\nmore\n\n"}}},
        RouteCase{"seen_by_block_after_empty_line_leaves_nothing",
                  "Scanning (1)\nDate: a\ntext\n\nSEEN-BY: 1/1\nSEEN-BY: 1/2\nmore\n<<<>>>\n",
                  {{"R01.log", "Date: a\ntext\n\nmore\n\n"}}},
        RouteCase{"seen_by_block_ending_the_message",
                  "Scanning (1)\nDate: a\ntext\nSEEN-BY: 1/1\n<<<>>>\n",
                  {{"R01.log", "Date: a\ntext\n\n\n"}}},
        RouteCase{"seen_by_key_alone_is_text",
                  "Scanning (1)\nDate: a\nSEEN-BY:\nSEEN-BY:1\nseen-by: 1\n<<<>>>\n",
                  {{"R01.log", "Date: a\nSEEN-BY:\nSEEN-BY:1\nseen-by: 1\n\n"}}},
        RouteCase{"runs_of_empty_lines_collapse",
                  "Scanning (1)\nDate: a\none\n\n\n   \n\ntwo\n<<<>>>\n",
                  {{"R01.log", "Date: a\none\n\ntwo\n\n"}}},
        RouteCase{"message_ending_in_an_empty_line",
                  "Scanning (1)\nDate: a\none\n\n\n<<<>>>\n",
                  {{"R01.log", "Date: a\none\n\n\n"}}},
        RouteCase{"trailing_blanks_cut_leading_blanks_and_tabs_kept",
                  "Scanning (1)\nDate: a   \n  indented  \ntab\t \n<<<>>>\n",
                  {{"R01.log", "Date: a\n  indented\ntab\t\n\n"}}},
        RouteCase{"two_messages_of_one_conference",
                  "Scanning (2)\nDate: a\nx\n<<<>>>\nDate: b\ny\n<<<>>>\n",
                  {{"R02.log", "Date: a\nx\n\nDate: b\ny\n\n"}}},
        RouteCase{"conference_changes_at_the_next_date_line",
                  "Scanning (1)\nDate: a\nx\n<<<>>>\nScanning (2)\nScanning (3)\nDate: b\ny\n<<<>>>\n",
                  {{"R01.log", "Date: a\nx\n\n"}, {"R03.log", "Date: b\ny\n\n"}}},
        RouteCase{"no_conference_before_a_scan_header_sets_one",
                  "Scanning\nDate: a\nlost\n<<<>>>\nScanning (4)\nDate: b\n<<<>>>\n",
                  {{"R04.log", "Date: b\n\n"}}},
        RouteCase{"conference_12", "Scanning (12) Echo\nDate: a\n<<<>>>\n", {{"R12.log", "Date: a\n\n"}}},
        RouteCase{"conference_7_at_the_end_of_the_line", "Scanning Echo (7\nDate: a\n<<<>>>\n",
                  {{"R07.log", "Date: a\n\n"}}},
        RouteCase{"no_parenthesis_is_conference_0", "Scanning Main\nDate: a\n<<<>>>\n",
                  {{"R00.log", "Date: a\n\n"}}},
        RouteCase{"letter_after_parenthesis_is_conference_0", "Scanning (a1)\nDate: a\n<<<>>>\n",
                  {{"R00.log", "Date: a\n\n"}}},
        RouteCase{"conference_100_dropped_silently",
                  "Scanning (100\nDate: a\nlost\n<<<>>>\nScanning (2)\nDate: b\n<<<>>>\n",
                  {{"R02.log", "Date: b\n\n"}}},
        RouteCase{"huge_digit_run_never_wraps",
                  "Scanning (4294967299)\nDate: a\n<<<>>>\nScanning (65539)\nDate: b\n<<<>>>\n",
                  {}},
        RouteCase{"conference_above_99_closes_the_log_between",
                  "Scanning (1)\nDate: a\n<<<>>>\nScanning (100)\nDate: b\nlost\n<<<>>>\n"
                  "Scanning (1)\nDate: c\n<<<>>>\n",
                  {{"R01.log", "Date: a\n\nDate: c\n\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The log of 3 stays open (its text still buffered) while 5 has its message, and
// is appended to when 3 comes back; with room for one open log only, it is closed
// (so on disk in full) when the message of 5 begins, and opened again.
TEST(CaptureRouter, ConferencesThreeFiveThreeKeepOrReopenLogs)
{
    for (std::size_t most_open : {128u, 1u}) {
        SCOPED_TRACE(most_open);
        Router router("R", {}, most_open);
        router.lines("Scanning (3)\nDate: a\nthree\n<<<>>>\nScanning (5)\n");
        EXPECT_EQ(read_file(router.folder() / "R03.log"), "") << "still open, still buffered";
        router.lines("Date: b\n");
        EXPECT_EQ(read_file(router.folder() / "R03.log"), most_open == 1 ? "Date: a\r\nthree\r\n\r\n" : "");
        router.lines("five\n<<<>>>\nScanning (3)\nDate: c\n");
        EXPECT_EQ(read_file(router.folder() / "R05.log"), most_open == 1 ? "Date: b\r\nfive\r\n\r\n" : "");
        router.lines("three again\n<<<>>>\n");
        router.end();
        EXPECT_EQ(router.logs(), (Logs{{"R03.log", "Date: a\r\nthree\r\n\r\nDate: c\r\nthree again\r\n\r\n"},
                                       {"R05.log", "Date: b\r\nfive\r\n\r\n"}}));
        EXPECT_EQ(router.state().logs.open_count(), 0u);
    }
}

// A capture whose messages go to the conferences in `pattern`, in turn; each
// message's text names its place in the input, and some are long (more than the
// small buffers hold), some runs long enough for their log to get the large buffer.
std::string capture_of(const std::vector<int>& pattern)
{
    std::string text;
    int previous = -1;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != previous)
            text += "Scanning (" + std::to_string(pattern[i]) + ") Echo\n";
        previous = pattern[i];
        text += "Date: message " + std::to_string(i) + "\nFrom: someone\n\n";
        const int lines = i % 7 == 3 ? 200 : 3;
        for (int line = 0; line < lines; ++line)
            text += "line " + std::to_string(line) + " of message " + std::to_string(i) + ", with words\n";
        text += "SEEN-BY: 1/1\n<<<>>>\n";
    }
    return text;
}

// The logs the same capture gives when each message is appended on its own.
Logs logged_one_by_one(const std::vector<int>& pattern)
{
    Logs logs;
    const std::string capture = capture_of(pattern);
    std::size_t message_start = capture.find("Date: ");
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const std::size_t end = capture.find("SEEN-BY: 1/1\n<<<>>>\n", message_start);
        // The SEEN-BY line after text leaves an empty line, and the separator another.
        std::string text = dos_text(capture.substr(message_start, end - message_start)) + "\r\n\r\n";
        logs["R" + std::string(pattern[i] < 10 ? "0" : "") + std::to_string(pattern[i]) + ".log"] += text;
        message_start = capture.find("Date: ", end);
    }
    return logs;
}

// Logs kept open across conference changes, evicted when more conferences come than
// there is room for, moved to the large buffer after a run of messages: each gets
// exactly the bytes of its messages in input order, whatever the set's size.
TEST(CaptureRouter, LogsKeptOpenGetTheBytesOfOneLogAtATime)
{
    const std::vector<std::vector<int>> patterns = {
        {1, 2, 1, 2, 1, 2},
        {1, 2, 3, 4, 5, 1, 2, 3, 4, 5},
        {1, 2, 3, 1, 4, 1, 5, 1},
        {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7},
        {1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 1},
        {0, 99, 0, 42, 99, 0},
    };
    for (const auto& pattern : patterns) {
        const Logs expected = logged_one_by_one(pattern);
        for (std::size_t most_open : {1u, 2u, 3u, 128u}) {
            SCOPED_TRACE(testing::PrintToString(pattern) + " in " + std::to_string(most_open));
            Router router("R", {}, most_open);
            router.lines(capture_of(pattern));
            EXPECT_LE(router.state().logs.open_count(), most_open);
            router.end();
            EXPECT_EQ(router.logs(), expected);
            EXPECT_EQ(router.reports(), "");
        }
    }
}

// A log takes the large buffer only after a run of messages: one that gets a
// message now and then keeps a small one (so that a capture changing conference at
// every message never touches the large buffer's memory).
TEST(CaptureRouter, OnlyARunOfMessagesTakesTheLargeBuffer)
{
    Router router;
    auto& logs = router.state().logs;
    router.lines(capture_of({1, 2, 3, 1, 2, 3, 1}));
    for (const int conference : {1, 2, 3})
        EXPECT_FALSE(logs.in_large_place(*logs.find(conference))) << conference;
    router.lines(capture_of(std::vector<int>(10, 4)));
    EXPECT_TRUE(logs.in_large_place(*logs.find(4)));
    router.end();
    EXPECT_EQ(router.reports(), "");
}

// With room for two, the third conference closes the least recently used log,
// which so hands its text over; the other stays open.
TEST(CaptureRouter, TheLeastRecentlyUsedLogIsClosedForANewOne)
{
    Router router("R", {}, 2);
    router.lines("Scanning (1)\nDate: a\n<<<>>>\nScanning (2)\nDate: b\n<<<>>>\nScanning (1)\nDate: c\n<<<>>>\n");
    router.lines("Scanning (3)\nDate: d\n<<<>>>\n");
    EXPECT_EQ(read_file(router.folder() / "R02.log"), "Date: b\r\n\r\n");
    EXPECT_EQ(read_file(router.folder() / "R01.log"), "");
    EXPECT_EQ(router.state().logs.open_count(), 2u);
    router.end();
    EXPECT_EQ(read_file(router.folder() / "R01.log"), "Date: a\r\n\r\nDate: c\r\n\r\n");
}

// Two conference names that are one file, by a hard link or a symbolic one: the
// file receives the messages of both in input order, kept open or not.
TEST(CaptureRouter, TwoNamesOfOneFileGetTheMessagesInInputOrder)
{
    const std::vector<int> pattern = {1, 2, 1, 1, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 3, 2};
    const Logs apart = logged_one_by_one(pattern);
    Logs as_one_file;
    {
        // Each message once, in input order: R02.log and R01.log are one file.
        const std::string capture = capture_of(pattern);
        std::string text;
        std::size_t message_start = capture.find("Date: ");
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            const std::size_t end = capture.find("SEEN-BY: 1/1\n<<<>>>\n", message_start);
            if (pattern[i] != 3)
                text += dos_text(capture.substr(message_start, end - message_start)) + "\r\n\r\n";
            message_start = capture.find("Date: ", end);
        }
        as_one_file = {{"R01.log", text}, {"R02.log", text}, {"R03.log", apart.at("R03.log")}};
    }
    for (bool hard : {true, false}) {
        for (std::size_t most_open : {1u, 2u, 128u}) {
            SCOPED_TRACE(std::string(hard ? "hard" : "symbolic") + " link, in " + std::to_string(most_open));
            Router router("R", {}, most_open);
            testing_support::write_file(router.folder() / "R01.log", "");
            if (hard)
                std::filesystem::create_hard_link(router.folder() / "R01.log", router.folder() / "R02.log");
            else
                std::filesystem::create_symlink("R01.log", router.folder() / "R02.log");
            router.lines(capture_of(pattern));
            router.end();
            EXPECT_EQ(router.logs(), as_one_file);
            EXPECT_EQ(router.reports(), "");
        }
    }
}

// The limit on open files, set for one test and put back after it.
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        struct rlimit lower = saved_;
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_NOFILE, &lower);
    }
    ~OpenFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    struct rlimit saved_ {};
};

TEST(CaptureRouter, HowManyLogsMayBeOpenFollowsTheLimitOnOpenFiles)
{
    const struct {
        rlim_t limit;
        std::size_t logs;
    } cases[] = {{10, 1}, {17, 1}, {18, 2}, {100, 84}, {144, 128}, {4096, 128}};
    for (const auto& c : cases) {
        OpenFileLimit limit(c.limit);
        EXPECT_EQ(capture_log::ConferenceLogs::open_limit(), c.logs) << c.limit;
    }
}

// When the system has no descriptor left for a log while others are open, the
// least recently used one is closed and the open tried again: nothing is lost.
TEST(CaptureRouter, NoDescriptorLeftClosesAnOpenLogAndTriesAgain)
{
    const std::vector<int> pattern = {1, 2, 3, 4, 1, 5, 2, 3, 4, 5, 1};
    Router router;
    const int lowest_free = dup(0);
    close(lowest_free);
    {
        OpenFileLimit limit(static_cast<rlim_t>(lowest_free) + 2); // two logs, whatever the set allows
        router.lines(capture_of(pattern));
        EXPECT_LE(router.state().logs.open_count(), 2u);
    }
    router.end();
    EXPECT_EQ(router.logs(), logged_one_by_one(pattern));
    EXPECT_EQ(router.reports(), "");
}

TEST(CaptureRouter, LogNameFormedInFullForALongPrefix)
{
    const std::string prefix(300, 'p');
    Router router(prefix.substr(0, 200));
    router.lines("Scanning (42)\nDate: a\n<<<>>>\n");
    router.end();
    EXPECT_EQ(router.logs(), (Logs{{prefix.substr(0, 200) + "42.log", "Date: a\r\n\r\n"}}));
    EXPECT_EQ(dos::conference_log_name(prefix, 7), prefix + "07.log");
}

// A log that cannot be opened is reported once per conference; its messages are
// dropped and the open is tried again only when the conference comes back. The
// same holds for every conference, up to the largest, when all have logs.
TEST(CaptureRouter, UnopenableLogReportedOncePerConference)
{
    const struct {
        bool all_conferences;
        const char* first;
        const char* second;
    } cases[] = {{false, "3", "5"}, {false, "03", "99"}, {true, "300", "65535"}, {true, "0", "65535"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        capture_log::CaptureOptions options;
        options.all_conferences = c.all_conferences;
        Router router("missing/R", options);
        const std::string first = c.first, second = c.second;
        router.lines("Scanning (" + first + ")\nDate: a\n<<<>>>\nDate: b\n<<<>>>\nScanning (" + second +
                     ")\nDate: c\n<<<>>>\nScanning (" + first + ")\nDate: d\n<<<>>>\n");
        router.end();
        const std::string missing = router.folder().path() + "/missing/";
        EXPECT_EQ(router.reports(),
                  "Unable to open output file '" + dos::conference_log_name(missing + "R", std::stoi(first)) +
                      "': No such file or directory\n"
                      "Unable to open output file '" + dos::conference_log_name(missing + "R", std::stoi(second)) +
                      "': No such file or directory\n");
        EXPECT_TRUE(router.state().failure_reported);
        EXPECT_FALSE(router.state().last_write_failed);
        EXPECT_EQ(router.logs(), Logs{});
    }
}

// With every conference logged, the logs are kept open as they are for two-digit
// numbers, and appended to again when their conference comes back.
TEST(CaptureRouter, AllConferencesKeepTheirLogsOpenAlike)
{
    capture_log::CaptureOptions options;
    options.all_conferences = true;
    Router router("R", options);
    router.lines("Scanning (4001)\nDate: a\n<<<>>>\nScanning (7)\nDate: b\n");
    EXPECT_EQ(router.state().logs.open_count(), 2u);
    router.lines("<<<>>>\nScanning (65536)\nDate: lost\n<<<>>>\nScanning (4001)\nDate: c\n<<<>>>\n");
    router.end();
    EXPECT_EQ(router.logs(), (Logs{{"R07.log", "Date: b\r\n\r\n"}, {"R4001.log", "Date: a\r\n\r\nDate: c\r\n\r\n"}}));
    EXPECT_EQ(router.state().messages_above_largest_conference, 1);
    EXPECT_EQ(router.reports(), "");
}

// The log buffers its text, so a full device shows either at the write that
// hands over a full buffer (the run must stop) or only when the log is closed: at
// the end when it is kept open, at the change when there is room for one log only.
// Either way it is reported once, and the other logs are written. (With one log at a
// time, it was once opened again for 1's second message and failed again: a refused
// file now takes nothing more in the run, and its messages are counted at the end.)
TEST(CaptureRouter, FullDeviceReportedOnceWhereverItShows)
{
    for (std::size_t most_open : {128u, 1u}) {
        SCOPED_TRACE(most_open);
        Router router("R", {}, most_open);
        std::filesystem::create_symlink("/dev/full", router.folder() / "R01.log");
        router.lines("Scanning (1)\nDate: a\nshort\n<<<>>>\n");
        EXPECT_FALSE(router.state().last_write_failed);
        router.lines("Scanning (2)\nDate: b\n");
        EXPECT_EQ(router.reports(), most_open == 1 ? "Error writing file: No space left on device\n" : "");
        router.lines("<<<>>>\nScanning (1)\nDate: c\n<<<>>>\n");
        EXPECT_FALSE(router.state().last_write_failed);
        router.end();
        EXPECT_EQ(read_file(router.folder() / "R02.log"), "Date: b\r\n\r\n");
        const std::string no_space = "Error writing file: No space left on device\n";
        EXPECT_EQ(router.reports(), no_space + (router.folder() / "R01.log") +
                                        ": 2 messages not written after the refused write\n");
        EXPECT_TRUE(router.state().failure_reported);
    }
    {
        Router router;
        std::filesystem::create_symlink("/dev/full", router.folder() / "R01.log");
        router.lines("Scanning (1)\nDate: a\n");
        const std::string text(200, 'x');
        for (std::size_t i = 0; i < 2 * dos::DosTextLog::buffer_size / text.size() && !router.state().last_write_failed; ++i)
            router.lines(text + "\n");
        EXPECT_TRUE(router.state().last_write_failed);
        EXPECT_FALSE(router.state().log_usable);
        router.lines(text + "\n<<<>>>\n");
        router.end();
        EXPECT_EQ(router.reports(), "Error writing file: No space left on device\n" + (router.folder() / "R01.log") +
                                        ": 1 message not written after the refused write\n");
    }
}

// A kept-open log on a full device whose buffer fills in the middle of a run of
// conference changes: the write that finds it stops the run, and nothing more is
// written to any log after the line that follows. With few logs open the log's
// buffer has grown by then (so the failure shows later), with more it stays small.
TEST(CaptureRouter, FullDeviceOnAKeptOpenLogStopsTheRun)
{
    using capture_log::ConferenceLogs;
    const std::string text(200, 'x');
    for (const int others : {1, static_cast<int>(ConferenceLogs::most_open_to_grow)}) {
        SCOPED_TRACE(std::to_string(others) + " other logs open");
        Router router;
        for (int other = 0; other < others; ++other) // other logs open beside them
            router.lines("Scanning (" + std::to_string(10 + other) + ")\nDate: first\n<<<>>>\n");
        std::filesystem::create_symlink("/dev/full", router.folder() / "R01.log");
        const bool grows = others + 2 <= static_cast<int>(ConferenceLogs::most_open_to_grow);
        const std::size_t buffer = grows ? ConferenceLogs::grown_buffer_size : ConferenceLogs::small_buffer_size;
        const int most_messages = static_cast<int>(2 * buffer / text.size()) + 2 * ConferenceLogs::messages_before_growing;
        int messages = 0;
        while (!router.state().last_write_failed && messages < 2 * most_messages) {
            router.lines("Scanning (" + std::to_string(1 + messages % 2) + ")\nDate: m\n" + text + "\n<<<>>>\n");
            ++messages;
        }
        EXPECT_TRUE(router.state().last_write_failed);
        EXPECT_LT(messages, most_messages) << "found when its buffer of " << buffer << " bytes was handed over";
        EXPECT_EQ(router.state().logs.find(1) == nullptr ? grows : router.state().logs.find(1)->grown, grows);
        router.end();
        // And at the end, the messages of R01 read by then, none of which it took.
        EXPECT_EQ(router.reports(), "Error writing file: No space left on device\n" + (router.folder() / "R01.log") +
                                        ": " + std::to_string((messages + 1) / 2) +
                                        " messages not written after the refused write\n");
    }
}

// Memory stays small however many conferences a capture has: a log is grown only
// while few are open, only after a number of messages, and its place is small again
// once it is closed; and what the logs receive is the same either way.
TEST(CaptureRouter, OnlyAFewLogsOpenAreGrown)
{
    using capture_log::ConferenceLogs;
    const auto round_of = [](int conferences, int rounds) {
        std::vector<int> pattern;
        for (int r = 0; r < rounds; ++r)
            for (int c = 0; c < conferences; ++c)
                pattern.push_back(c);
        return pattern;
    };
    const int most = static_cast<int>(ConferenceLogs::most_open_to_grow);
    const int enough = static_cast<int>(ConferenceLogs::messages_before_growing);
    for (const auto& [conferences, rounds, grown] :
         {std::tuple{most, enough - 1, false}, std::tuple{most, enough, true}, std::tuple{most + 1, 2 * enough, false}}) {
        SCOPED_TRACE(std::to_string(conferences) + " conferences, " + std::to_string(rounds) + " rounds");
        const std::vector<int> pattern = round_of(conferences, rounds);
        Router router;
        router.lines(capture_of(pattern));
        auto& logs = router.state().logs;
        for (int c = 0; c < conferences; ++c) {
            ASSERT_NE(logs.find(c), nullptr);
            EXPECT_EQ(logs.find(c)->grown, grown) << c;
            EXPECT_EQ(logs.find(c)->file.current_buffer_size(),
                      grown ? ConferenceLogs::grown_buffer_size : ConferenceLogs::small_buffer_size)
                << c;
        }
        router.end();
        EXPECT_EQ(router.logs(), logged_one_by_one(pattern));
        EXPECT_EQ(router.reports(), "");
    }
    // Closed for another conference, a grown log leaves its place small.
    Router router("R", {}, ConferenceLogs::most_open_to_grow);
    router.lines(capture_of(round_of(most, enough)));
    router.lines(capture_of({most}));
    auto& logs = router.state().logs;
    ASSERT_EQ(logs.find(0), nullptr); // the least recently used, closed for the new one
    ASSERT_NE(logs.find(most), nullptr);
    EXPECT_FALSE(logs.find(most)->grown);
    EXPECT_EQ(logs.find(most)->file.current_buffer_size(), ConferenceLogs::small_buffer_size);
    router.end();
}

} // namespace
