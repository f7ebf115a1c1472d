// The three log converters on logs that refuse them: under a file-size limit and on
// a file system that fills up, every log holds the longest run of whole messages of
// a free run that fits, a final end-of-file mark is never lost, a log that may only
// be written is cut back the same way, and a FIFO given as a log is written when
// someone reads it and refused at once when no one does.
#include "packet_log/testing/packet_builder.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

const auto& files_in = testing_support::files_with_contents;

// Six conferences, so that morbit's four slots give logs up and open them again;
// some messages longer than a log's buffer.
std::string packet()
{
    std::vector<packet_test::TestMessage> messages;
    for (int m = 0; m < 90; ++m) {
        packet_test::TestMessage message;
        message.number = std::to_string(m);
        message.conference = static_cast<std::uint8_t>(m % 6);
        std::vector<std::string> lines;
        for (int i = 0; i < (m % 13 == 0 ? 9000 : 25 + m); ++i)
            lines.push_back("line " + std::to_string(i) + " of message " + std::to_string(m));
        message.text = packet_test::qwk_lines(lines);
        messages.push_back(message);
    }
    return packet_test::packet(messages);
}

// Five conferences that change at every message, so that a log is left and come
// back to; some messages longer than a log's buffer.
std::string captures()
{
    std::string text;
    for (int m = 0; m < 150; ++m) {
        text += "Scanning (" + std::to_string(m % 5) + ")\nDate: " + std::to_string(m) + "\n";
        for (int i = 0; i < (m % 7 == 0 ? 7000 : 10 + m % 30); ++i)
            text += "line " + std::to_string(i) + " of message " + std::to_string(m) + " \xB0\n";
        text += "<<<>>>\n";
    }
    return text;
}

std::string dump()
{
    std::string text = "Msg #: 1\n";
    for (int i = 0; i < 30000; ++i)
        text += "dump line " + std::to_string(i) + "\n";
    return text;
}

struct Converter {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::string input;
    std::string message_start; // what begins a message of its logs at a line's start; "" = every line
    const char* unit;          // what the line at the end counts
};

// A free run's log cut into its messages, each whole.
std::vector<std::string> messages_of(const std::string& log, const std::string& start)
{
    std::vector<std::string> messages;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t next;
        if (start.empty()) {
            next = log.find("\r\n", at) + 2;
            if (log.compare(at, 7, "[---]\r\n") == 0)
                next = log.size(); // the separator, with its empty line, is one
        } else {
            next = log.find(start, at + 1);
            while (next != std::string::npos && log[next - 1] != '\n')
                next = log.find(start, next + 1);
        }
        next = std::min(next, log.size());
        messages.push_back(log.substr(at, next - at));
        at = next;
    }
    return messages;
}

class FileSizeLimit : public ::testing::TestWithParam<Converter> {};

void PrintTo(const Converter& c, std::ostream* os) { *os << c.name; }

// Under each limit, every log is the free run's first messages, as many as fit, each
// whole; the run ends with status 3 and, after the error line, one line per refused
// log counting what it did not take (morbit reads its input to the end, so that is
// every message left; taskorn and provisk stop reading one line after a refused
// write, so it is those read by then).
TEST_P(FileSizeLimit, EveryLogHoldsTheWholeMessagesThatFit)
{
    const Converter& c = GetParam();
    ScratchDir free_dir;
    RunOptions options;
    options.stdin_bytes = c.input;
    options.working_dir = free_dir.path();
    ASSERT_EQ(run_program(c.program, c.args, options).status, 0);
    const std::map<std::string, std::string> free_logs = files_in(free_dir);
    for (const long limit : {2'000L, 61'440L, 204'800L, 409'600L}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        ScratchDir dir;
        options.working_dir = dir.path();
        options.file_size_limit = limit;
        const RunResult r = run_program(c.program, c.args, options);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err.rfind("Error writing file: File too large\n", 0), 0u) << r.err;
        const std::map<std::string, std::string> logs = files_in(dir);
        const bool reads_to_the_end = std::string(c.name) == "morbit";
        // Whichever log the limit refused first is named at the end.
        EXPECT_NE(r.err.find(" not written after the refused write\n"), std::string::npos) << r.err;
        for (const auto& [name, free_log] : free_logs) {
            SCOPED_TRACE(name);
            std::string fitting;
            std::size_t kept = 0;
            const std::vector<std::string> messages = messages_of(free_log, c.message_start);
            while (kept < messages.size() && fitting.size() + messages[kept].size() <= static_cast<std::size_t>(limit))
                fitting += messages[kept++];
            const std::string counted = name + ": ";
            const std::size_t line = r.err.find("\n" + counted);
            const std::string log = logs.count(name) ? logs.at(name) : "";
            if (!reads_to_the_end && line == std::string::npos) {
                // Not refused: the run ended before all of its messages were read.
                EXPECT_EQ(fitting.compare(0, log.size(), log), 0);
                EXPECT_EQ(messages_of(log, c.message_start),
                          std::vector<std::string>(messages.begin(), messages.begin() +
                                                   static_cast<std::ptrdiff_t>(messages_of(log, c.message_start).size())));
                continue;
            }
            ASSERT_TRUE(logs.count(name));
            EXPECT_EQ(log.size(), fitting.size());
            EXPECT_TRUE(log == fitting);
            if (kept == messages.size()) {
                EXPECT_EQ(line, std::string::npos) << r.err;
                continue;
            }
            ASSERT_NE(line, std::string::npos) << r.err;
            const std::size_t count = std::stoul(r.err.substr(line + 1 + counted.size()));
            if (reads_to_the_end) {
                const std::string unit = messages.size() - kept == 1 ? " message" : " messages";
                EXPECT_EQ(r.err.substr(line + 1, r.err.find('\n', line + 1) - line),
                          counted + std::to_string(messages.size() - kept) + unit +
                              " not written after the refused write\n");
            } else {
                EXPECT_GE(count, 1u);
                EXPECT_LE(count, messages.size() - kept);
                EXPECT_NE(r.err.find(std::string(" ") + c.unit, line), std::string::npos) << r.err;
            }
        }
        for (const auto& [name, text] : logs)
            EXPECT_TRUE(free_logs.count(name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Converters, FileSizeLimit,
    ::testing::Values(Converter{"morbit", MORBIT_PATH, {"R"}, packet(), "\r\nDate: ", "message"},
                      Converter{"taskorn", TASKORN_PATH, {"R"}, captures(), "Date: ", "message"},
                      Converter{"taskorn_utf8", TASKORN_PATH, {"--utf8", "R"}, captures(), "Date: ", "message"},
                      Converter{"provisk", PROVISK_PATH, {"ALL.LOG"}, dump(), "", "lines"}),
    [](const ::testing::TestParamInfo<Converter>& info) { return std::string(info.param.name); });

// A log ending in its end-of-file mark, under a limit at or just after the mark: a
// mark that could not be written again is never removed, one that can is put back
// when nothing of the run fits, and one that makes room for a message is replaced.
TEST(FileSizeLimitOnAMarkedLog, TheMarkIsNeverLost)
{
    const std::string before = "older text\r\n\x1A"; // the mark at offset 12
    const std::string capture = "Scanning (1)\nDate: a\none\n<<<>>>\nDate: b\ntwo\n<<<>>>\n";
    const std::string first = "Date: a\r\none\r\n\r\n";
    struct Case {
        long limit;
        std::string after;
        const char* counted; // the line at the end
    };
    for (const Case& c : {Case{12, before, "R01.log: 2 messages not written after the refused write\n"},
                          Case{13, before, "R01.log: 2 messages not written after the refused write\n"},
                          Case{static_cast<long>(12 + first.size()), "older text\r\n" + first,
                               "R01.log: 1 message not written after the refused write\n"}}) {
        SCOPED_TRACE(c.limit);
        ScratchDir dir;
        write_file(dir / "R01.log", before);
        RunOptions options;
        options.stdin_bytes = capture;
        options.working_dir = dir.path();
        options.file_size_limit = c.limit;
        const RunResult r = run_program(TASKORN_PATH, {"R"}, options);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, std::string("Error writing file: File too large\n") + c.counted);
        EXPECT_EQ(files_in(dir), (std::map<std::string, std::string>{{"R01.log", c.after}}));
    }
}

// Two names of one file open in one run (R03.log a link to R02.log), under a limit
// that refuses the first of them to be written with room left for a smaller message:
// the file then takes nothing more through the other name either. So it holds the
// first messages of one name, and only when all of those went, then the first of the
// other; the line at the end counts what both did not take.
TEST(FileSizeLimitOnTwoNamesOfOneFile, TheFileTakesNothingAfterTheRefusedWrite)
{
    std::vector<packet_test::TestMessage> messages;
    for (int m = 0; m < 20; ++m) {
        for (const int conference : {2, 3}) {
            packet_test::TestMessage message;
            message.number = std::to_string(conference * 100 + m);
            message.conference = static_cast<std::uint8_t>(conference);
            std::vector<std::string> lines;
            for (int l = 0; l < (conference == 2 ? 60 : 3); ++l)
                lines.push_back("line " + std::to_string(l) + " of message " + message.number);
            message.text = packet_test::qwk_lines(lines);
            messages.push_back(message);
        }
    }
    const std::string input = packet_test::packet(messages);
    ScratchDir free_dir;
    RunOptions options;
    options.stdin_bytes = input;
    options.working_dir = free_dir.path();
    ASSERT_EQ(run_program(MORBIT_PATH, {"R"}, options).status, 0);
    std::vector<std::string> of[2];
    for (int name = 0; name < 2; ++name)
        of[name] = messages_of(read_file(free_dir / (name == 0 ? "R02.log" : "R03.log")), "\r\nDate: ");
    for (const long limit : {10'000L, 15'500L, 21'504L, 27'000L}) {
        SCOPED_TRACE(limit);
        ScratchDir dir;
        write_file(dir / "R02.log", "");
        ASSERT_EQ(link((dir / "R02.log").c_str(), (dir / "R03.log").c_str()), 0);
        options.working_dir = dir.path();
        options.file_size_limit = limit;
        const RunResult r = run_program(MORBIT_PATH, {"R"}, options);
        EXPECT_EQ(r.status, 3);
        const std::vector<std::string> held = messages_of(read_file(dir / "R02.log"), "\r\nDate: ");
        ASSERT_FALSE(held.empty());
        // Which name wrote first: its messages, as many as fit, then (only when all of
        // them went) the other's.
        const int first = held[0] == of[0][0] ? 0 : 1;
        std::size_t at = 0;
        while (at < held.size() && at < of[first].size() && held[at] == of[first][at])
            ++at;
        std::size_t second = 0;
        if (at == of[first].size()) {
            while (at + second < held.size() && second < of[1 - first].size() &&
                   held[at + second] == of[1 - first][second])
                ++second;
        }
        EXPECT_EQ(at + second, held.size()) << "message " << at + second << " is out of place";
        const std::string refused = "R0" + std::to_string(at < of[first].size() ? 2 + first : 3 - first) + ".log";
        const std::string counted = refused + ": " + std::to_string(of[0].size() + of[1].size() - held.size()) +
                                    " messages not written after the refused write\n";
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), counted.size())), counted) << r.err;
    }
}

// A run under a file-size limit stopped while it waits for more input: its messages are
// still in the buffer, the write at the end is refused after the first of them, and
// the stop's line counts only those that reached the log (the refused ones were
// counted as written when they were handed over).
TEST(FileSizeLimitAndAStop, TheStopLineCountsWhatIsInTheLog)
{
    std::vector<packet_test::TestMessage> messages;
    std::string capture;
    std::string dump = "Msg #: 1\n";
    for (int m = 0; m < 30; ++m) {
        packet_test::TestMessage message;
        message.number = std::to_string(m + 1);
        message.conference = 1;
        message.text = packet_test::qwk_lines({"text of message " + std::to_string(m), "and its second line"});
        messages.push_back(message);
        capture += "Scanning (1)\nDate: " + std::to_string(m) + "\ntext of message\n<<<>>>\n";
        dump += "dump line " + std::to_string(m) + " of some length, to fill the log\n";
    }
    struct Case {
        const char* name;
        const char* program;
        std::vector<std::string> args;
        std::string input;
        const char* log;
        std::string message_start; // at a line's start; "" = every line
        const char* counted;       // what the stop's line says of the count
        const char* unit;          // of the line that counts what was not written
        long limit;
    };
    const std::vector<Case> cases = {
        {"morbit", MORBIT_PATH, {"R"}, packet_test::packet(messages), "R01.log", "Date: ", "messages are in the logs",
         "messages", 2'000},
        {"morbit_mbox", MORBIT_PATH, {"--mbox", "R"}, packet_test::packet(messages), "R01.mbox", "From ",
         "messages are in the mailboxes", "messages", 3'000},
        {"taskorn", TASKORN_PATH, {"R"}, capture, "R01.log", "Date: ", "messages are in the logs", "messages", 600},
        {"provisk", PROVISK_PATH, {"ALL.LOG"}, dump, "ALL.LOG", "", "lines are in the log", "lines", 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        RunOptions options;
        options.stdin_bytes = c.input;
        options.working_dir = dir.path();
        options.file_size_limit = c.limit;
        options.signal_when_input_taken = SIGTERM;
        const RunResult r = run_program(c.program, c.args, options);
        EXPECT_EQ(r.status, 128 + SIGTERM);
        const std::string log = read_file(dir / c.log);
        std::size_t in_log = 0;
        for (std::size_t at = 0; at < log.size(); at = log.find('\n', at) + 1) {
            if (log.compare(at, c.message_start.size(), c.message_start) == 0)
                ++in_log;
        }
        EXPECT_GT(in_log, 2u);
        EXPECT_LT(in_log, 30u);
        const std::string head = "Error writing file: File too large\n" + std::string(c.log) + ": ";
        EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
        const std::string stopped = "Stopped by SIGTERM: " + std::to_string(in_log) + " " + c.counted;
        const std::size_t line = r.err.find(std::string(" ") + c.unit + " not written after the refused write\n" +
                                            stopped);
        EXPECT_NE(line, std::string::npos) << r.err;
    }
}

// A log its writer may only write (mode 0222) cannot be read back: under a limit it
// is cut back all the same, to the end of its last whole message.
TEST(WriteOnlyLog, IsCutBackToItsLastWholeMessage)
{
    std::string capture;
    std::string logged = "kept\r\n";
    std::string fitting = logged;
    for (int m = 0; m < 400; ++m) {
        const std::string message = "Date: " + std::to_string(m) + "\r\nsome text of the message\r\n\r\n";
        capture += "Scanning (1)\nDate: " + std::to_string(m) + "\nsome text of the message\n<<<>>>\n";
        logged += message;
        if (logged.size() <= 5'000)
            fitting = logged;
    }
    for (const long limit : {-1L, 5'000L}) {
        SCOPED_TRACE(limit);
        ScratchDir dir;
        write_file(dir / "R01.log", "kept\r\n");
        ASSERT_EQ(chmod((dir / "R01.log").c_str(), 0222), 0);
        if (!dir.hand_to_unprivileged_user())
            GTEST_SKIP() << "running as root, and the unprivileged user cannot be taken on here: file permissions would not apply";
        RunOptions options;
        options.stdin_bytes = capture;
        options.working_dir = dir.path();
        options.unprivileged = true;
        options.file_size_limit = limit;
        const RunResult r = run_program(TASKORN_PATH, {"R"}, options);
        ASSERT_EQ(chmod((dir / "R01.log").c_str(), 0644), 0);
        if (limit < 0) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(read_file(dir / "R01.log"), logged);
        } else {
            EXPECT_EQ(r.status, 3);
            EXPECT_EQ(r.err.rfind("Error writing file: File too large\nR01.log: ", 0), 0u) << r.err;
            EXPECT_EQ(read_file(dir / "R01.log"), fitting);
        }
    }
}

// A FIFO given as a log is only ever opened for writing: with a reader, the reader
// gets the log's text; with none, the open fails at once (it never waits, and the run
// is never its own reader), is reported, and the other logs are written.
TEST(FifoLog, WrittenWhenReadRefusedAtOnceWhenNot)
{
    packet_test::TestMessage to_fifo, to_file;
    to_fifo.conference = 1;
    to_fifo.text = packet_test::qwk_lines({"into the pipe"});
    to_file.conference = 2;
    to_file.text = packet_test::qwk_lines({"into a file"});
    const std::string packet = packet_test::packet({to_fifo, to_file});
    struct Case {
        const char* name;
        const char* program;
        std::vector<std::string> args;
        std::string input;
        const char* fifo;
        bool reader;
        int status;
        std::string err;
        std::string read;                         // what the reader got
        std::map<std::string, std::string> files; // the regular files left
    };
    const std::vector<Case> cases = {
        {"morbit_read", MORBIT_PATH, {"R"}, packet, "R01.log", true, 0, "",
         packet_test::logged_heading(to_fifo) + "into the pipe\r\n",
         {{"R02.log", packet_test::logged_heading(to_file) + "into a file\r\n"}}},
        {"morbit_no_reader", MORBIT_PATH, {"R"}, packet, "R01.log", false, 3,
         "Unable to open output file 'R01.log': No such device or address\n", "",
         {{"R02.log", packet_test::logged_heading(to_file) + "into a file\r\n"}}},
        {"taskorn_no_reader", TASKORN_PATH, {"R"}, "Scanning (1)\nDate: a\ntext\n<<<>>>\n", "R01.log", false, 3,
         "Unable to open output file 'R01.log': No such device or address\n", "", {}},
        {"provisk_read", PROVISK_PATH, {"ALL.LOG"}, "Msg #: 1\ntext\n", "ALL.LOG", true, 0, "",
         "Msg #: 1\r\ntext\r\n[---]\r\n\r\n", {}},
        {"provisk_no_reader", PROVISK_PATH, {"ALL.LOG"}, "Msg #: 1\ntext\n", "ALL.LOG", false, 2,
         "Unable to open output file: No such device or address\n", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string fifo = dir / c.fifo;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // The reader is there before the run and reads after it: the text fits the pipe.
        const int reader = c.reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        RunOptions options;
        options.stdin_bytes = c.input;
        options.working_dir = dir.path();
        const RunResult r = run_program(c.program, c.args, options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        std::string read;
        char chunk[4096];
        for (ssize_t got; reader >= 0 && (got = ::read(reader, chunk, sizeof chunk)) > 0;)
            read.append(chunk, static_cast<std::size_t>(got));
        if (reader >= 0)
            close(reader);
        EXPECT_EQ(read, c.read);
        struct stat st {};
        ASSERT_EQ(stat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = read_file(entry.path().string());
        EXPECT_EQ(files, c.files);
    }
}

// Whether a thread of the process waits in poll or write, as a writer waits for room
// in a full pipe; where the kernel does not tell the call, whether a thread sleeps.
bool waits_for_room(pid_t pid)
{
    std::error_code ec;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        const std::string call = read_file((task.path() / "syscall").string());
        if (call.empty()) {
            const std::string stat = read_file((task.path() / "stat").string());
            const std::size_t name_end = stat.rfind(')');
            if (name_end != std::string::npos && stat.compare(name_end, 3, ") S") == 0)
                return true;
            continue;
        }
        const long number = std::strtol(call.c_str(), nullptr, 10);
        if (number == SYS_ppoll || number == SYS_write
#ifdef SYS_poll
            || number == SYS_poll
#endif
        )
            return true;
    }
    return false;
}

// A FIFO whose reader takes nothing: once the pipe is full the run waits for it, and
// a stop ends that wait as any other; the run ends by the signal, the regular log
// holding its whole messages. (A run that opened the FIFO for reading too, or waited
// in a restarted write, would never end: it is killed after a minute, and fails.)
TEST(FifoLog, StopEndsAWaitForAReaderThatTakesNothing)
{
    ScratchDir dir;
    ASSERT_EQ(mkfifo((dir / "R01.log").c_str(), 0600), 0);
    const int reader = open((dir / "R01.log").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    packet_test::TestMessage before, long_one;
    before.conference = 2;
    before.text = packet_test::qwk_lines({"written before"});
    long_one.conference = 1;
    std::vector<std::string> lines(6000, "more than the pipe holds, by far");
    long_one.text = packet_test::qwk_lines(lines);
    write_file(dir / "input", packet_test::packet({before, long_one}));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int in = open((dir / "input").c_str(), O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || chdir(dir.path().c_str()) != 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execl(MORBIT_PATH, MORBIT_PATH, "R", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The stop comes once the run waits for room: the FIFO holds bytes that stay as
    // they are while a thread of the run waits, seen twice in a row (or after a minute
    // without). A run that ends before the stop fails below, as does one that the stop
    // does not end within a minute.
    int status = 0;
    bool ended = false;
    for (int unread = 0, seen = -1, times = 0, looked = 0; !ended; usleep(1000), ++looked) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (ended || ioctl(reader, FIONREAD, &unread) != 0)
            continue;
        times = unread > 0 && unread == seen && waits_for_room(pid) ? times + 1 : 0;
        seen = unread;
        if (times == 2 || looked == 60'000) {
            kill(pid, SIGTERM);
            break;
        }
    }
    for (int waited_ms = 0; !ended; waited_ms += 10) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended && waited_ms == 60'000)
            kill(pid, SIGKILL);
        if (!ended)
            usleep(10'000);
    }
    close(reader);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(read_file(dir / "R02.log"), packet_test::logged_heading(before) + "written before\r\n");
}


// What a run on a small file system of its own left behind.
struct FullDiskRun {
    std::string skipped; // why the file system could not be had; "" when the run took place
    int status = -1;
    std::string err;
    std::string log;
    std::size_t room = 0; // the most one file could hold there
};

// Sends the text to the parent, its length first.
bool send_all(int fd, const std::string& text)
{
    const std::uint64_t size = text.size();
    std::string framed(reinterpret_cast<const char*>(&size), sizeof size);
    framed += text;
    for (std::size_t at = 0; at < framed.size();) {
        const ssize_t w = ::write(fd, framed.data() + at, framed.size() - at);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        at += static_cast<std::size_t>(w);
    }
    return true;
}

// The framed texts, in the order they were sent.
std::vector<std::string> received(const std::string& bytes)
{
    std::vector<std::string> texts;
    std::uint64_t size = 0;
    for (std::size_t at = 0; at + sizeof size <= bytes.size(); at += sizeof size + size) {
        std::memcpy(&size, bytes.data() + at, sizeof size);
        texts.push_back(bytes.substr(at + sizeof size, size));
    }
    return texts;
}

// In the child: a mount namespace of its own (for a user other than root, or a root
// that may not mount, inside a user namespace in which the child stays the same user),
// its mounts not shared with the parent's, and a tmpfs of 64 KiB on `folder`. "" when
// done, or why not.
std::string mount_small_file_system(const std::string& folder)
{
    const auto failed = [](const std::string& what) { return what + ": " + std::strerror(errno); };
    const auto put = [](const char* file, const std::string& text) {
        const int fd = open(file, O_WRONLY | O_CLOEXEC);
        const bool done = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0)
            close(fd);
        return done;
    };
    const std::string uid = std::to_string(geteuid());
    const std::string gid = std::to_string(getegid());
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return failed("neither a mount namespace nor a user namespace can be made");
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", uid + " " + uid + " 1\n") ||
            !put("/proc/self/gid_map", gid + " " + gid + " 1\n"))
            return failed("the user namespace cannot be given the test's user");
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("the mounts cannot be made private");
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
        return failed("no tmpfs can be mounted");
    return "";
}

// How many bytes one file can hold on the file system of `folder`.
std::size_t room_in(const std::string& folder)
{
    const std::string probe = folder + "/probe";
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const std::string block(4096, 'x');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    struct stat st {};
    const std::size_t room = fd >= 0 && fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    if (fd >= 0)
        close(fd);
    unlink(probe.c_str());
    return room;
}

// Runs the converter, as its tests' runner runs a program, in a folder that is a tmpfs
// of 64 KiB holding only the log `log_name` with `old` in it. The tmpfs is mounted by a
// child in a mount namespace of its own, so it goes when the child ends.
FullDiskRun run_on_a_small_file_system(const Converter& c, const std::string& log_name, const std::string& old)
{
    ScratchDir dir;
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(channel[0]);
        try {
            const std::string why = mount_small_file_system(dir.path());
            if (!why.empty())
                _exit(send_all(channel[1], "skipped") && send_all(channel[1], why) ? 0 : 1);
            const std::size_t room = room_in(dir.path());
            write_file(dir / log_name, old);
            RunOptions options;
            options.stdin_bytes = c.input;
            options.working_dir = dir.path();
            const RunResult r = run_program(c.program, c.args, options);
            _exit(send_all(channel[1], "ran") && send_all(channel[1], std::to_string(r.status)) &&
                          send_all(channel[1], r.err) && send_all(channel[1], read_file(dir / log_name)) &&
                          send_all(channel[1], std::to_string(room))
                      ? 0
                      : 1);
        } catch (...) {
            _exit(1);
        }
    }
    close(channel[1]);
    std::string bytes;
    char chunk[65536];
    for (ssize_t got; (got = ::read(channel[0], chunk, sizeof chunk)) != 0;) {
        if (got > 0)
            bytes.append(chunk, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    }
    close(channel[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child that mounts the file system failed");
    const std::vector<std::string> texts = received(bytes);
    FullDiskRun run;
    if (texts.size() == 2 && texts[0] == "skipped") {
        run.skipped = texts[1];
        return run;
    }
    if (texts.size() != 5 || texts[0] != "ran")
        throw std::runtime_error("the child that mounts the file system told too little");
    run.status = std::stoi(texts[1]);
    run.err = texts[2];
    run.log = texts[3];
    run.room = std::stoul(texts[4]);
    return run;
}

class FullDisk : public ::testing::TestWithParam<Converter> {};

// On a file system that fills up, a write comes back short part-way through a message:
// what reached the log is cut back to the end of its last whole message. So the log is
// its old bytes, then the longest run of a free run's whole messages that fits (a final
// mark is replaced by the first of them, and stays when none fits), the run ends with
// status 3, and the line at the end counts what the log did not take. The old text's
// length moves the point where the disk is full through the messages.
TEST_P(FullDisk, TheLogIsCutBackToItsLastWholeMessage)
{
    const Converter& c = GetParam();
    const std::string log_name = c.args.back() == "ALL.LOG" ? "ALL.LOG" : "R01.log";
    const bool reads_to_the_end = std::string(c.name) == "morbit";
    for (const std::size_t old_size : {1'000u, 20'011u, 47'003u, 65'531u}) {
        // The two longer ones end in an end-of-file mark; the last leaves room for no
        // message once its mark is gone.
        const bool marked = old_size > 40'000;
        std::string old;
        while (old.size() + 1 < old_size)
            old += "old text " + std::to_string(old.size()) + "\r\n";
        old.resize(old_size - 1, '.');
        old += marked ? '\x1A' : '\n';
        SCOPED_TRACE("old text of " + std::to_string(old.size()) + " bytes");
        ScratchDir free_dir;
        write_file(free_dir / log_name, old);
        RunOptions options;
        options.stdin_bytes = c.input;
        options.working_dir = free_dir.path();
        ASSERT_EQ(run_program(c.program, c.args, options).status, 0);
        const std::string kept_before = marked ? old.substr(0, old.size() - 1) : old;
        const std::string free_log = read_file(free_dir / log_name);
        ASSERT_EQ(free_log.compare(0, kept_before.size(), kept_before), 0);

        const FullDiskRun run = run_on_a_small_file_system(c, log_name, old);
        if (!run.skipped.empty())
            GTEST_SKIP() << "a small file system of the test's own cannot be had here (" << run.skipped << ")";
        const std::vector<std::string> messages = messages_of(free_log.substr(kept_before.size()), c.message_start);
        std::string fitting = kept_before;
        std::size_t kept = 0;
        while (kept < messages.size() && fitting.size() + messages[kept].size() <= run.room)
            fitting += messages[kept++];
        ASSERT_LT(kept, messages.size()) << "the whole text fits: the disk is never full";
        if (kept == 0)
            fitting = old;
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err.rfind("Error writing file: No space left on device\n", 0), 0u) << run.err;
        EXPECT_EQ(run.log.compare(0, kept_before.size(), kept_before), 0);
        EXPECT_EQ(run.log.size(), fitting.size());
        EXPECT_TRUE(run.log == fitting) << "the log differs from the fitting messages after byte "
                                        << std::mismatch(run.log.begin(), run.log.end(), fitting.begin(),
                                                         fitting.end()).first - run.log.begin();
        const std::string counted = "\n" + log_name + ": ";
        const std::size_t line = run.err.find(counted);
        ASSERT_NE(line, std::string::npos) << run.err;
        const std::string said = run.err.substr(line + 1, run.err.find('\n', line + 1) - line);
        if (reads_to_the_end) {
            const std::size_t lost = messages.size() - kept;
            EXPECT_EQ(said, log_name + ": " + std::to_string(lost) + (lost == 1 ? " message" : " messages") +
                                " not written after the refused write\n");
        } else {
            const std::size_t count = std::stoul(said.substr(counted.size() - 1));
            EXPECT_GE(count, 1u);
            EXPECT_LE(count, messages.size() - kept);
            std::string unit = c.unit;
            if (unit.back() == 's')
                unit.pop_back();
            EXPECT_EQ(said, log_name + ": " + std::to_string(count) + " " + unit + (count == 1 ? "" : "s") +
                                " not written after the refused write\n");
        }
    }
}

// Text of some 300 KB for one log, more than the buffer holds, in messages (lines, for
// provisk) of many sizes.
INSTANTIATE_TEST_SUITE_P(
    Converters, FullDisk,
    ::testing::Values(
        Converter{"morbit", MORBIT_PATH, {"R"},
                  [] {
                      std::vector<packet_test::TestMessage> messages;
                      for (int m = 0; m < 300; ++m) {
                          packet_test::TestMessage message;
                          message.number = std::to_string(m);
                          message.conference = 1;
                          std::vector<std::string> lines;
                          for (int i = 0; i < 1 + m * 7 % 23; ++i)
                              lines.push_back("line " + std::to_string(i) + " of message " + std::to_string(m));
                          message.text = packet_test::qwk_lines(lines);
                          messages.push_back(message);
                      }
                      return packet_test::packet(messages);
                  }(),
                  "\r\nDate: ", "message"},
        Converter{"taskorn", TASKORN_PATH, {"R"},
                  [] {
                      std::string text;
                      for (int m = 0; m < 600; ++m) {
                          text += "Scanning (1)\nDate: " + std::to_string(m) + "\n";
                          for (int i = 0; i < 1 + m * 5 % 19; ++i)
                              text += "line " + std::to_string(i) + " of message " + std::to_string(m) + " \xB0\n";
                          text += "<<<>>>\n";
                      }
                      return text;
                  }(),
                  "Date: ", "message"},
        Converter{"provisk", PROVISK_PATH, {"ALL.LOG"},
                  [] {
                      std::string text = "Msg #: 1\n";
                      for (int i = 0; i < 12'000; ++i)
                          text += "dump line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 17), '-') + "\n";
                      return text;
                  }(),
                  "", "lines"}),
    [](const ::testing::TestParamInfo<Converter>& info) { return std::string(info.param.name); });

} // namespace
