// A run of a log converter stopped by a signal: the signal comes once the program
// has taken all the input it was given and waits for more, in the middle of a
// message. Every log then holds exactly what a run on the whole messages alone
// gives (the message being read is left out, even when it had outgrown the log's
// buffer and reached the file already), one last line on standard error says so,
// and the program ends by that signal.
#include "dos_runtime/testing/archive_builder.h"
#include "packet_log/testing/packet_builder.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

const std::string earlier = "an earlier run's message\r\n";

const auto& files_in = testing_support::files_with_contents;

struct StopCase {
    const char* name;
    const char* program;
    std::string log_argument; // the prefix, or provisk's log
    std::string whole;        // the input up to the end of the last whole message
    std::string cut;          // what follows it: the start of a message (or line)
    int signal;
    std::string log_before;   // an existing log that must keep its text
    std::string stopped_line; // the run's last line on standard error
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

RunResult run_in(const ScratchDir& dir, const StopCase& c, const std::string& input, int signal)
{
    write_file(dir / c.log_before, earlier);
    RunOptions options;
    options.stdin_bytes = input;
    options.working_dir = dir.path();
    options.signal_when_input_taken = signal;
    return run_program(c.program, {c.log_argument}, options);
}

class StoppedRun : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedRun, KeepsEveryWholeMessageAndEndsByTheSignal)
{
    const StopCase& c = GetParam();
    ScratchDir plain, stopped;
    const RunResult expected = run_in(plain, c, c.whole, 0);
    const RunResult r = run_in(stopped, c, c.whole + c.cut, c.signal);
    EXPECT_EQ(r.status, 128 + c.signal);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(r.err, expected.err + c.stopped_line);
    EXPECT_EQ(r.stdin_consumed, c.whole.size() + c.cut.size());
    EXPECT_EQ(files_in(stopped), files_in(plain));
}

// --- inputs ----------------------------------------------------------------------

std::string capture_message(int conference, const std::string& tag, int lines)
{
    std::string text = "Scanning (" + std::to_string(conference) + ")\nDate: " + tag + "\n";
    for (int i = 0; i < lines; ++i)
        text += tag + " line " + std::to_string(i) + " pack my box with five dozen liquor jugs\n";
    return text + "<<<>>>\n";
}

std::string captures(int count)
{
    std::string text = "Welcome\n";
    for (int m = 0; m < count; ++m)
        text += capture_message(1 + m % 3, "m" + std::to_string(m), 3 + m);
    return text;
}

// The message without its separator line, cut `keep` bytes in.
std::string capture_cut(int lines, std::size_t keep)
{
    const std::string m = capture_message(2, "cut", lines);
    return m.substr(0, std::min(keep, m.size() - 8));
}

packet_test::TestMessage packet_message(std::uint8_t conference, int lines)
{
    packet_test::TestMessage m;
    m.conference = conference;
    std::vector<std::string> text;
    for (int i = 0; i < lines; ++i)
        text.push_back("line " + std::to_string(i) + " the quick brown fox jumps over the lazy dog");
    m.text = packet_test::qwk_lines(text);
    return m;
}

std::vector<packet_test::TestMessage> packet_messages()
{
    return {packet_message(1, 3), packet_message(2, 40), packet_message(1, 1), packet_message(3, 200)};
}

std::string dump_lines(int from, int count)
{
    std::string text;
    for (int i = from; i < from + count; ++i)
        text += "line " + std::to_string(i) + " sphinx of black quartz, judge my vow\n";
    return text;
}

// A capture archived: the first member whole, the second cut in its first message.
std::string archived_whole_member()
{
    return captures(6);
}
std::string tar_of_cut_members()
{
    const std::string second = capture_message(2, "second", 200);
    return dos_testing::make_archive(dos_testing::ArchiveKind::tar,
                                     {{"A.CAP", archived_whole_member()}, {"B.CAP", second}});
}
std::string tar_cut_point()
{
    const std::size_t first = archived_whole_member().size();
    return tar_of_cut_members().substr(0, 512 + (first + 511) / 512 * 512 + 512 + 600);
}

INSTANTIATE_TEST_SUITE_P(
    Converters, StoppedRun,
    ::testing::Values(
        StopCase{"taskorn_interrupted_in_a_short_message", TASKORN_PATH, "R", captures(7),
                 capture_cut(10, 200), SIGINT, "R02.log",
                 "Stopped by SIGINT: 7 messages are in the logs; the one being read was left out.\n"},
        // Some 300 KB: longer than the log's buffer, so its first pieces are in the
        // file when the signal comes.
        StopCase{"taskorn_terminated_in_a_long_message", TASKORN_PATH, "R", captures(3),
                 capture_cut(5000, 290'000), SIGTERM, "R02.log",
                 "Stopped by SIGTERM: 3 messages are in the logs; the one being read was left out.\n"},
        StopCase{"taskorn_hung_up_between_messages", TASKORN_PATH, "R", captures(4), "Scann", SIGHUP,
                 "R01.log", "Stopped by SIGHUP: 4 messages are in the logs.\n"},
        StopCase{"morbit_interrupted_in_a_message", MORBIT_PATH, "R", packet_test::packet(packet_messages()),
                 packet_test::message_records(packet_message(2, 50)).substr(0, 700), SIGINT, "R02.log",
                 "Stopped by SIGINT: 4 messages are in the logs; the one being read was left out.\n"},
        StopCase{"morbit_terminated_in_a_long_message", MORBIT_PATH, "R",
                 packet_test::packet(packet_messages()),
                 packet_test::message_records(packet_message(2, 12000)).substr(0, 400'000), SIGTERM,
                 "R02.log", "Stopped by SIGTERM: 4 messages are in the logs; the one being read was left out.\n"},
        StopCase{"morbit_hung_up_in_a_header", MORBIT_PATH, "R", packet_test::packet(packet_messages()),
                 packet_test::message_records(packet_message(1, 2)).substr(0, 60), SIGHUP, "R01.log",
                 "Stopped by SIGHUP: 4 messages are in the logs.\n"}, // no text of the fifth was read
        StopCase{"provisk_interrupted_in_a_line", PROVISK_PATH, "ALL.LOG",
                 "Before\nMsg #: 1\n" + dump_lines(0, 30), "line 30 cut befo", SIGINT, "ALL.LOG",
                 // PROVISK keeps whole lines: they are what it counts.
                 "Stopped by SIGINT: 31 lines are in the log; the one being read was left out.\n"},
        StopCase{"provisk_terminated_after_many_lines", PROVISK_PATH, "ALL.LOG",
                 "Msg #: 1\n" + dump_lines(0, 9000), "", SIGTERM, "ALL.LOG",
                 "Stopped by SIGTERM: 9001 lines are in the log.\n"},
        StopCase{"provisk_hung_up_before_a_header", PROVISK_PATH, "ALL.LOG", "no header yet\n", "Msg #", SIGHUP,
                 "ALL.LOG", "Stopped by SIGHUP: 0 lines are in the log.\n"}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Through the archive reader: a tar whose second member is cut in its first message
// keeps what the first member alone gives.
TEST(StoppedRun, ArchiveCutInItsSecondMemberKeepsTheFirst)
{
    ScratchDir plain, stopped;
    RunOptions options;
    options.working_dir = plain.path();
    options.stdin_bytes = archived_whole_member();
    const RunResult expected = run_program(TASKORN_PATH, {"R"}, options);
    options.working_dir = stopped.path();
    options.stdin_bytes = tar_cut_point();
    options.signal_when_input_taken = SIGINT;
    const RunResult r = run_program(TASKORN_PATH, {"R"}, options);
    EXPECT_EQ(r.status, 128 + SIGINT);
    // The reader hands over no byte of a member's record that was cut: the scanner
    // read no part of a message of the second member.
    EXPECT_EQ(r.err, expected.err + "Stopped by SIGINT: 6 messages are in the logs.\n");
    EXPECT_EQ(files_in(stopped), files_in(plain));
}

// A signal that was ignored when the program started (nohup) stays ignored: the run
// goes on to the end of its input.
TEST(StoppedRun, IgnoredSignalDoesNotStopTheRun)
{
    ScratchDir plain, ignoring;
    const std::string input = captures(5) + capture_cut(10, 200);
    RunOptions options;
    options.stdin_bytes = input;
    options.working_dir = plain.path();
    const RunResult expected = run_program(TASKORN_PATH, {"R"}, options);
    options.working_dir = ignoring.path();
    options.ignored_signals = {SIGHUP};
    options.signal_when_input_taken = SIGHUP;
    const RunResult r = run_program(TASKORN_PATH, {"R"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, expected.err);
    EXPECT_EQ(files_in(ignoring), files_in(plain));
}

} // namespace

namespace {

// Captures typed at a terminal and ended with Ctrl-C (the terminal's SIGINT): the
// finished messages are in the log, the one being typed is not.
TEST(StoppedRun, CaptureTypedAtATerminalKeepsItsFinishedMessages)
{
    int controller = -1, terminal = -1;
    if (openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    fcntl(controller, F_SETFD, FD_CLOEXEC);
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
    termios quiet{};
    tcgetattr(terminal, &quiet);
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO); // nothing comes back to fill the controller
    tcsetattr(terminal, TCSANOW, &quiet);
    const std::string typed = "Scanning (4)\nDate: 1\nfirst\n<<<>>>\nDate: 2\nsecond\n<<<>>>\nDate: 3\nbeing typed\n";
    ASSERT_EQ(write(controller, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    ScratchDir dir;
    RunOptions options;
    options.stdin_fd = terminal;
    options.working_dir = dir.path();
    options.signal_when_input_taken = SIGINT;
    const RunResult r = run_program(TASKORN_PATH, {"R"}, options);
    close(terminal);
    close(controller);
    EXPECT_EQ(r.status, 128 + SIGINT);
    EXPECT_EQ(read_file(dir / "R04.log"), "Date: 1\r\nfirst\r\n\r\nDate: 2\r\nsecond\r\n\r\n");
}

} // namespace
