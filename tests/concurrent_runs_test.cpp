// Runs of the three log converters at the same time (and of morbit into mailboxes),
// into one prefix and through two names of one file: every message (a line, for
// provisk) lands whole, exactly once, in the order its run wrote it, and nothing else
// is in the logs and mailboxes. And a log that is
// the run's own input is left as it is.
#include "packet_log/testing/packet_builder.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

constexpr int runs_per_program = 8;
constexpr int conference_count = 5; // logs R01.log to R05.log

// "%0*d", for tags of fixed width: no tag is the start of another.
std::string digits(int value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

// A message of every size class in turn: short, a few KB, and longer than the log's
// buffer (so written under the lock, in several writes).
int lines_of_message(int message)
{
    static constexpr int sizes[] = {3, 40, 1, 260, 12, 5000}; // 5000 lines: some 300 KB
    return sizes[message % 6];
}

// What one log object of one run appends, in the order it appends it: the pieces that
// must each arrive whole. `file` names the file they land in.
struct Stream {
    std::string file;
    std::vector<std::string> pieces;
    std::size_t next = 0;
    bool last_may_come_early = false; // provisk's closing line, after a stop
    std::size_t found = 0;            // pieces found, the closing line not counted
};

struct Plan {
    std::vector<std::string> inputs;                       // one per run
    std::vector<long> file_size_limits;                    // one per run when given, -1 for none
    std::vector<std::vector<std::string>> arguments;       // one per run
    std::vector<std::string> programs;                     // one per run
    std::map<std::pair<int, std::string>, Stream> streams; // (run, log name)
};

// Conferences 2 and 3 are one file (R03.log is a link to R02.log, R03.mbox to
// R02.mbox).
std::string file_of(const std::string& log_name)
{
    if (log_name == "R03.mbox")
        return "R02.mbox";
    return log_name == "R03.log" ? "R02.log" : log_name;
}

std::string log_of(int conference)
{
    return "R" + digits(conference, 2) + ".log";
}

void add_piece(Plan& plan, int run, const std::string& log_name, const std::string& piece)
{
    Stream& s = plan.streams[{run, log_name}];
    s.file = file_of(log_name);
    s.pieces.push_back(piece);
}

// `longest`: no message of more lines (the longest outgrow the log's buffer).
void plan_morbit(Plan& plan, int run, int messages, int longest = 5000)
{
    std::vector<packet_test::TestMessage> packet;
    for (int m = 0; m < messages; ++m) {
        packet_test::TestMessage message;
        message.number = digits(run * 1000 + m, 5);
        message.conference = static_cast<std::uint8_t>(1 + (m + run) % conference_count);
        message.subject = "run " + std::to_string(run);
        std::vector<std::string> lines;
        std::string logged = packet_test::logged_heading(message);
        for (int l = 0; l < std::min(lines_of_message(m), longest); ++l) {
            lines.push_back("m" + digits(run, 1) + "." + digits(m, 3) + "." + digits(l, 3) +
                            " the quick brown fox jumps over the lazy dog");
            logged += lines.back() + "\r\n";
        }
        message.text = packet_test::qwk_lines(lines);
        packet.push_back(message);
        add_piece(plan, static_cast<int>(plan.programs.size()), log_of(message.conference), logged);
    }
    plan.inputs.push_back(packet_test::packet(packet));
    plan.arguments.push_back({"R"});
    plan.programs.push_back(MORBIT_PATH);
}

// morbit --mbox on the packet of a morbit run: each message's mail, as a run of its
// own writes it into empty mailboxes, is a piece (a body line never begins with
// "From ": mboxrd quotes it).
void plan_morbit_mailboxes(Plan& plan, int run, int messages)
{
    plan_morbit(plan, run, messages);
    const int index = static_cast<int>(plan.programs.size()) - 1;
    for (auto it = plan.streams.begin(); it != plan.streams.end();)
        it = it->first.first == index ? plan.streams.erase(it) : std::next(it);
    plan.arguments.back() = {"--mbox", "R"};
    ScratchDir alone;
    RunOptions options;
    options.stdin_bytes = plan.inputs.back();
    options.working_dir = alone.path();
    run_program(MORBIT_PATH, {"--mbox", "R"}, options);
    for (int conference = 1; conference <= conference_count; ++conference) {
        const std::string name = "R" + digits(conference, 2) + ".mbox";
        const std::string mailbox = read_file(alone / name);
        for (std::size_t at = 0; at < mailbox.size();) {
            std::size_t next = mailbox.find("\nFrom ", at);
            next = next == std::string::npos ? mailbox.size() : next + 1;
            add_piece(plan, index, name, mailbox.substr(at, next - at));
            at = next;
        }
    }
}

// Runs of an odd number go round four of the conferences only: with so few logs open,
// each log's buffer grows part-way through the run.
void plan_taskorn(Plan& plan, int run, int messages, int longest = 5000)
{
    std::string capture = "Welcome to the board\n";
    const bool few = run % 2 != 0;
    for (int m = 0; m < messages; ++m) {
        const int conference = few ? 1 + (m + run) % (conference_count - 1) : 1 + (m * 2 + run) % conference_count;
        const std::string tag = "t" + digits(run, 1) + "." + digits(m, 3);
        capture += "Scanning (" + std::to_string(conference) + ")\n";
        std::string message = "Date: " + tag + "\n";
        for (int l = 0; l < std::min(lines_of_message(m + 1), longest); ++l)
            message += tag + "." + digits(l, 3) + " pack my box with five dozen liquor jugs\n";
        capture += message + "<<<>>>\n";
        add_piece(plan, static_cast<int>(plan.programs.size()), log_of(conference),
                  testing_support::dos_text(message) + "\r\n");
    }
    plan.inputs.push_back(capture);
    plan.arguments.push_back({"R"});
    plan.programs.push_back(TASKORN_PATH);
}

// Each line is a piece of its own: lines of runs at the same time may alternate.
void plan_provisk(Plan& plan, int run, int lines, std::string log_name = "")
{
    if (log_name.empty())
        log_name = run % 2 ? "R03.log" : "R01.log";
    const int index = static_cast<int>(plan.programs.size());
    std::string dump = "Before the first message\nMsg #: p" + digits(run, 1) + "\n";
    add_piece(plan, index, log_name, "Msg #: p" + digits(run, 1) + "\r\n");
    for (int l = 0; l < lines; ++l) {
        const std::string line = "p" + digits(run, 1) + "." + digits(l, 5) + " sphinx of black quartz";
        dump += line + "\n";
        add_piece(plan, index, log_name, line + "\r\n");
    }
    add_piece(plan, index, log_name, "[---]\r\n\r\n");
    plan.streams[{index, log_name}].last_may_come_early = true;
    plan.inputs.push_back(dump);
    plan.arguments.push_back({log_name});
    plan.programs.push_back(PROVISK_PATH);
}

struct Outcome {
    int status = -1;
    std::string err;
};

// Starts every run, each with its input file on standard input, and only then lets
// them all go at once: each child waits on a pipe that the test closes when all are
// there. Then (when `stop_after_ms` is given, one delay per run) sends each run
// SIGTERM that long after the start, and waits for all.
std::vector<Outcome> run_at_once(const ScratchDir& dir, const Plan& plan,
                                 const std::vector<int>& stop_after_ms = {})
{
    const std::size_t n = plan.programs.size();
    for (std::size_t i = 0; i < n; ++i)
        write_file(dir / ("input" + std::to_string(i)), plan.inputs[i]);
    int start[2];
    if (pipe(start) != 0)
        return {};
    std::vector<pid_t> pids;
    for (std::size_t i = 0; i < n; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(start[1]);
            char c;
            while (read(start[0], &c, 1) < 0 && errno == EINTR) {
            }
            const int in = open((dir / ("input" + std::to_string(i))).c_str(), O_RDONLY);
            const int out = open("/dev/null", O_WRONLY);
            const int err = open((dir / ("err" + std::to_string(i))).c_str(),
                                 O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0 || chdir((dir / "logs").c_str()) != 0)
                _exit(126);
            if (i < plan.file_size_limits.size() && plan.file_size_limits[i] >= 0) {
                // Lowered for this run alone; SIGXFSZ stays at its default.
                struct rlimit limit {};
                getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = static_cast<rlim_t>(plan.file_size_limits[i]);
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    _exit(126);
            }
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(plan.programs[i].c_str())};
            for (const std::string& a : plan.arguments[i])
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        pids.push_back(pid);
    }
    close(start[0]);
    close(start[1]); // every child's read returns now
    if (!stop_after_ms.empty()) {
        // A run that has ended is a zombie until it is waited for: the signal does nothing.
        std::vector<std::pair<int, pid_t>> stops;
        for (std::size_t i = 0; i < n; ++i)
            stops.emplace_back(stop_after_ms[i], pids[i]);
        std::sort(stops.begin(), stops.end());
        int slept = 0;
        for (const auto& [at, pid] : stops) {
            usleep(static_cast<useconds_t>(at - slept) * 1000);
            slept = at;
            kill(pid, SIGTERM);
        }
    }
    // A run that never ends (one that waits for ever) is killed after two minutes,
    // and so fails the test rather than hanging it.
    std::vector<Outcome> outcomes(n);
    int waited_ms = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int status = 0;
        while (waitpid(pids[i], &status, WNOHANG) == 0) {
            if (waited_ms == 120'000)
                kill(pids[i], SIGKILL);
            usleep(10'000);
            waited_ms = std::min(waited_ms + 10, 120'000);
        }
        outcomes[i].status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcomes[i].err = read_file(dir / ("err" + std::to_string(i)));
    }
    return outcomes;
}

// Reads the file's text as what it held before, then pieces, each the next piece of
// one of the streams that land in it. Returns "" or what went wrong, and where.
std::string account_for_text(const std::string& file, const std::string& text, const std::string& before,
                             std::map<std::pair<int, std::string>, Stream>& streams)
{
    if (text.compare(0, before.size(), before) != 0)
        return "what the log held before is not at its start";
    std::size_t at = before.size();
    while (at < text.size()) {
        bool found = false;
        for (auto& [key, s] : streams) {
            if (s.file != file.substr(file.rfind('/') + 1) || s.next == s.pieces.size())
                continue;
            const std::string& piece = s.pieces[s.next];
            if (text.compare(at, piece.size(), piece) == 0) {
                at += piece.size();
                if (!s.last_may_come_early || s.next + 1 != s.pieces.size())
                    ++s.found;
                ++s.next;
                found = true;
                break;
            }
        }
        // A stopped provisk's closing line (one provisk run per log when runs are
        // stopped, so that it is no other run's).
        for (auto& [key, s] : streams) {
            if (found || !s.last_may_come_early || s.file != file.substr(file.rfind('/') + 1) ||
                s.next == s.pieces.size())
                continue;
            const std::string& last = s.pieces.back();
            if (text.compare(at, last.size(), last) == 0) {
                at += last.size();
                s.next = s.pieces.size();
                found = true;
            }
        }
        if (!found)
            return "no run's next piece at byte " + std::to_string(at) + ": \"" +
                   text.substr(at, 80) + "\"";
    }
    return "";
}

std::string account_for(const std::string& file, const std::string& before,
                        std::map<std::pair<int, std::string>, Stream>& streams)
{
    return account_for_text(file, read_file(file), before, streams);
}

TEST(ConcurrentRuns, EveryMessageLandsWholeAndOnce)
{
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "logs").c_str(), 0700), 0);
    // Logs that hold text from before, ending in an end-of-file mark that exactly one
    // of the runs replaces; R03.log is another name of R02.log.
    const std::map<std::string, std::string> before = {
        {"R01.log", "kept from before\r\n"}, {"R02.log", "linked log\r\n"}};
    for (const auto& [name, text] : before)
        write_file(dir / ("logs/" + name), text + "\x1A");
    ASSERT_EQ(link((dir / "logs/R02.log").c_str(), (dir / "logs/R03.log").c_str()), 0);

    // Mailboxes are kept under the same rules; a final 0x1A in one is text.
    const std::map<std::string, std::string> before_mailboxes = {
        {"R01.mbox", "From old@x.invalid Thu Jan  1 00:00:00 1970\n\nkept\n\n"}, {"R02.mbox", "\x1A"}};
    for (const auto& [name, text] : before_mailboxes)
        write_file(dir / ("logs/" + name), text);
    ASSERT_EQ(link((dir / "logs/R02.mbox").c_str(), (dir / "logs/R03.mbox").c_str()), 0);

    Plan plan;
    for (int run = 0; run < runs_per_program; ++run) {
        plan_morbit(plan, run, 60);
        plan_morbit_mailboxes(plan, run, 60);
        plan_taskorn(plan, run, 80);
        plan_provisk(plan, run, 3000);
    }
    const std::vector<Outcome> outcomes = run_at_once(dir, plan);
    ASSERT_EQ(outcomes.size(), plan.programs.size());
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(plan.programs[i] + " run " + std::to_string(i));
        EXPECT_EQ(outcomes[i].status, 0);
        EXPECT_EQ(outcomes[i].err, "");
    }

    for (const char* file : {"R01.log", "R02.log", "R04.log", "R05.log"}) {
        SCOPED_TRACE(file);
        const auto held = before.find(file);
        EXPECT_EQ(account_for(dir / ("logs/" + std::string(file)),
                              held == before.end() ? "" : held->second, plan.streams),
                  "");
    }
    for (const char* file : {"R01.mbox", "R02.mbox", "R04.mbox", "R05.mbox"}) {
        SCOPED_TRACE(file);
        const auto held = before_mailboxes.find(file);
        EXPECT_EQ(account_for(dir / ("logs/" + std::string(file)),
                              held == before_mailboxes.end() ? "" : held->second, plan.streams),
                  "");
    }
    std::string unfinished;
    for (const auto& [key, s] : plan.streams) {
        if (s.next != s.pieces.size())
            unfinished += " run " + std::to_string(key.first) + " into " + key.second + ": " +
                          std::to_string(s.pieces.size() - s.next) + " pieces missing;";
    }
    EXPECT_EQ(unfinished, "");
}

// The count a stopped run tells in its last line ("Stopped by SIGTERM: 12 messages
// are in the logs; ..."), or -1 when the line is not one.
long told_count(const std::string& err)
{
    const std::string head = "Stopped by SIGTERM: ";
    if (err.compare(0, head.size(), head) != 0 || err.empty() || err.back() != '\n' ||
        err.find('\n') != err.size() - 1)
        return -1;
    std::size_t digits_end = head.size();
    while (digits_end < err.size() && std::isdigit(static_cast<unsigned char>(err[digits_end])))
        ++digits_end;
    if (digits_end == head.size())
        return -1;
    const std::string rest = err.substr(digits_end);
    for (const char* counted : {" messages are in the logs", " message is in the logs", " lines are in the log",
                                " line is in the log", " messages are in the mailboxes",
                                " message is in the mailboxes"}) {
        for (const char* end : {".\n", "; the one being read was left out.\n"}) {
            if (rest == std::string(counted) + end)
                return std::stol(err.substr(head.size(), digits_end - head.size()));
        }
    }
    return -1;
}

// The same runs, each stopped by SIGTERM at another moment (some before they start
// writing, some in the middle of a long message, some after they ended): every log
// still holds only whole messages and lines, each run's in the order it wrote them,
// and what the logs held before. A run ends by the signal or, when it came too late,
// as usual. One that ends by it says so in one line, with the count of its messages
// (provisk: lines) that are in the logs, which is what the logs hold of it (or, killed
// before it caught the signal, says nothing and has nothing there).
TEST(ConcurrentRuns, StoppedRunsLeaveOnlyWholeMessages)
{
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "logs").c_str(), 0700), 0);
    const std::map<std::string, std::string> before = {
        {"R01.log", "kept from before\r\n"}, {"R02.log", "linked log\r\n"}};
    for (const auto& [name, text] : before)
        write_file(dir / ("logs/" + name), text);
    ASSERT_EQ(link((dir / "logs/R02.log").c_str(), (dir / "logs/R03.log").c_str()), 0);
    write_file(dir / "logs/R02.mbox", "");
    ASSERT_EQ(link((dir / "logs/R02.mbox").c_str(), (dir / "logs/R03.mbox").c_str()), 0);

    Plan plan;
    std::vector<int> stop_after_ms;
    for (int run = 0; run < runs_per_program; ++run) {
        plan_morbit(plan, run, 60);
        plan_morbit_mailboxes(plan, run, 60);
        plan_taskorn(plan, run, 80);
        plan_provisk(plan, run, 3000, "P" + digits(run, 1) + ".log");
        for (int program = 0; program < 4; ++program)
            stop_after_ms.push_back(1 + (run * 4 + program) * 7 % 60);
    }
    const std::vector<Outcome> outcomes = run_at_once(dir, plan, stop_after_ms);
    ASSERT_EQ(outcomes.size(), plan.programs.size());
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(plan.programs[i] + " run " + std::to_string(i));
        EXPECT_TRUE(outcomes[i].status == 0 || outcomes[i].status == 128 + SIGTERM) << outcomes[i].status;
        // A signal that comes before the program catches it ends it at once, silent.
        if (outcomes[i].status == 0 || outcomes[i].err.empty()) {
            EXPECT_EQ(outcomes[i].err, "");
        } else {
            EXPECT_GE(told_count(outcomes[i].err), 0) << outcomes[i].err;
        }
    }
    std::vector<std::string> files = {"R01.log", "R02.log", "R04.log", "R05.log",
                                      "R01.mbox", "R02.mbox", "R04.mbox", "R05.mbox"};
    for (int run = 0; run < runs_per_program; ++run)
        files.push_back("P" + digits(run, 1) + ".log");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const auto held = before.find(file);
        const std::string path = dir / ("logs/" + file);
        if (access(path.c_str(), F_OK) != 0)
            continue; // every run into it was stopped before it opened it
        EXPECT_EQ(account_for(path, held == before.end() ? "" : held->second, plan.streams), "");
    }
    std::vector<long> found(outcomes.size(), 0);
    for (const auto& [key, s] : plan.streams)
        found[static_cast<std::size_t>(key.first)] += static_cast<long>(s.found);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(plan.programs[i] + " run " + std::to_string(i));
        if (outcomes[i].status == 128 + SIGTERM) {
            EXPECT_EQ(outcomes[i].err.empty() ? 0 : told_count(outcomes[i].err), found[i]);
        }
    }
}

// A run under a file-size limit beside runs without one, all into the same logs and
// each taking the lock for every piece: the limited run's refused piece is cut back
// to its last whole message, and only while the file ends with what that write put
// in, so no other run's text is ever cut. Each trial: every run without a limit lands
// whole; the limited run's messages that are there are whole and in its order; it
// reports the real error of the limit. Run many times, as the order of the pieces
// changes from one trial to the next.
TEST(ConcurrentRuns, RunUnderAFileSizeLimitCutsNoOtherRunsText)
{
    constexpr int trials = 24;
    const std::regex not_written_line("R0[1-5]\\.log: [0-9]+ messages? not written after the refused write");
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        ScratchDir dir;
        ASSERT_EQ(mkdir((dir / "logs").c_str(), 0700), 0);
        write_file(dir / "logs/R01.log", "kept from before\r\n\x1A");
        write_file(dir / "logs/R02.log", "");
        ASSERT_EQ(link((dir / "logs/R02.log").c_str(), (dir / "logs/R03.log").c_str()), 0);
        Plan plan;
        plan_morbit(plan, 0, 40); // limited: each log refuses it somewhere
        plan.file_size_limits.push_back(120'000 + 9'000 * (trial % 8));
        plan_taskorn(plan, 1, 40);
        plan_morbit(plan, 2, 40);
        plan_provisk(plan, 3, 2000);
        plan.file_size_limits.resize(plan.programs.size(), -1);
        const std::vector<Outcome> outcomes = run_at_once(dir, plan);
        ASSERT_EQ(outcomes.size(), plan.programs.size());
        EXPECT_EQ(outcomes[0].status, 3);
        std::size_t line_start = 0;
        bool refused = false;
        for (std::size_t end; (end = outcomes[0].err.find('\n', line_start)) != std::string::npos; line_start = end + 1) {
            const std::string line = outcomes[0].err.substr(line_start, end - line_start);
            if (line == "Error writing file: File too large")
                refused = true;
            else
                EXPECT_TRUE(std::regex_match(line, not_written_line)) << line;
        }
        EXPECT_TRUE(refused) << outcomes[0].err;
        for (std::size_t i = 1; i < outcomes.size(); ++i) {
            SCOPED_TRACE(plan.programs[i] + " run " + std::to_string(i));
            EXPECT_EQ(outcomes[i].status, 0);
            EXPECT_EQ(outcomes[i].err, "");
        }
        for (const char* file : {"R01.log", "R02.log", "R04.log", "R05.log"}) {
            SCOPED_TRACE(file);
            EXPECT_EQ(account_for(dir / ("logs/" + std::string(file)),
                                  std::string(file) == "R01.log" ? "kept from before\r\n" : "", plan.streams),
                      "");
        }
        for (const auto& [key, s] : plan.streams) {
            if (key.first != 0) {
                EXPECT_EQ(s.next, s.pieces.size()) << "run " << key.first << " into " << key.second;
            }
        }
    }
}

// A writer that takes no lock, appending short lines of its own ("<7>\n") to every log
// all the while, beside runs under a file-size limit (and a free one, with messages
// that outgrow the buffer): a piece that would pass the limit is written only up to
// its last whole message, so no part of a message stays in a log with the other
// writer's text after it, and nothing of that writer's is ever cut. Each
// trial: the logs hold what they held, the other writer's lines, every one and in
// order, and between them only whole messages of the runs, each run's in its order;
// the runs report the limit's own error. Many trials, as that writer's lines fall at
// other moments each time.
TEST(ConcurrentRuns, RunsUnderAFileSizeLimitBesideAWriterThatTakesNoLock)
{
    constexpr int trials = 30;
    const std::regex not_written_line("R0[1-5]\\.log: [0-9]+ messages? not written after the refused write");
    const std::regex own_line("<[0-9]+>\n");
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        ScratchDir dir;
        ASSERT_EQ(mkdir((dir / "logs").c_str(), 0700), 0);
        write_file(dir / "logs/R01.log", "kept from before\r\n");
        Plan plan;
        // No message of theirs outgrows the buffer: the other writer's lines would land
        // between its pieces, and a refused one could then not be taken back.
        for (int run = 0; run < 4; run += 2) {
            plan_morbit(plan, run, 300, 60);
            plan.file_size_limits.push_back(40'000 + 8'000 * ((trial + run) % 8));
            plan_taskorn(plan, run + 1, 300, 60);
            plan.file_size_limits.push_back(30'000 + 9'000 * ((trial + run) % 7));
        }
        plan_morbit(plan, 4, 30); // free
        plan.file_size_limits.push_back(-1);
        for (auto& [key, stream] : plan.streams)
            stream.file = key.second; // no log is a link here
        const pid_t other = fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            // Its lines, numbered, into each of the five logs in turn, some 10 µs apart,
            // until it is ended.
            prctl(PR_SET_TIMERSLACK, 1UL);
            int fds[conference_count];
            for (int c = 0; c < conference_count; ++c)
                fds[c] = open((dir / ("logs/" + log_of(c + 1))).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            for (int n = 0;; ++n) {
                const std::string line = "<" + std::to_string(n / conference_count) + ">\n";
                if (::write(fds[n % conference_count], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                    _exit(1);
                usleep(5);
            }
        }
        const std::vector<Outcome> outcomes = run_at_once(dir, plan);
        kill(other, SIGKILL);
        waitpid(other, nullptr, 0);
        ASSERT_EQ(outcomes.size(), plan.programs.size());
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(plan.programs[i] + " run " + std::to_string(i));
            // (Under the largest limits every message of the run may fit.)
            EXPECT_TRUE(outcomes[i].status == 3 || (outcomes[i].status == 0 && outcomes[i].err.empty()))
                << outcomes[i].status << " " << outcomes[i].err;
            std::size_t line_start = 0;
            for (std::size_t end; (end = outcomes[i].err.find('\n', line_start)) != std::string::npos;
                 line_start = end + 1) {
                const std::string line = outcomes[i].err.substr(line_start, end - line_start);
                if (line != "Error writing file: File too large") {
                    EXPECT_TRUE(std::regex_match(line, not_written_line)) << line;
                }
            }
        }
        EXPECT_EQ(outcomes[4].status, 0);
        EXPECT_EQ(outcomes[4].err, "");
        for (int c = 1; c <= conference_count; ++c) {
            const std::string file = log_of(c);
            SCOPED_TRACE(file);
            const std::string text = read_file(dir / ("logs/" + file));
            // The other writer's lines, taken out: each of them whole, all there, in order.
            std::string rest;
            long next = 0;
            std::size_t at = 0;
            for (std::sregex_iterator it(text.begin(), text.end(), own_line), end; it != end; ++it) {
                EXPECT_EQ(it->str(), "<" + std::to_string(next) + ">\n") << "at byte " << it->position();
                next = std::stol(it->str().substr(1)) + 1;
                rest += text.substr(at, static_cast<std::size_t>(it->position()) - at);
                at = static_cast<std::size_t>(it->position() + it->length());
            }
            rest += text.substr(at);
            EXPECT_EQ(account_for_text(file, rest, c == 1 ? "kept from before\r\n" : "", plan.streams), "");
        }
        for (const auto& [key, s] : plan.streams) {
            if (outcomes[static_cast<std::size_t>(key.first)].status == 0) {
                EXPECT_EQ(s.next, s.pieces.size()) << "run " << key.first << " into " << key.second;
            }
        }
    }
}

// A run that waits for another's lock on a log when a stop signal comes ends by the
// signal at once, as for a stop between messages: that log is left as the lock's
// holder has it, and the other logs hold every message read before the one that
// waited (the sixth, long enough to outgrow the buffer) and nothing after it.
TEST(ConcurrentRuns, StopEndsAWaitForAnotherRunsLock)
{
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "logs").c_str(), 0700), 0);
    write_file(dir / "logs/R01.log", "held by another run\r\n");
    write_file(dir / "logs/R02.log", "");
    ASSERT_EQ(link((dir / "logs/R02.log").c_str(), (dir / "logs/R03.log").c_str()), 0);
    const int held = open((dir / "logs/R01.log").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    Plan plan;
    plan_morbit(plan, 0, 12); // messages of every size, some outgrowing the buffer
    const std::vector<Outcome> outcomes = run_at_once(dir, plan, {400});
    close(held);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, 128 + SIGTERM);
    EXPECT_EQ(outcomes[0].err.find("Error"), std::string::npos) << outcomes[0].err;
    EXPECT_EQ(read_file(dir / "logs/R01.log"), "held by another run\r\n");
    for (const char* file : {"R02.log", "R04.log", "R05.log"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(account_for(dir / ("logs/" + std::string(file)), "", plan.streams), "");
    }
    for (const auto& [key, s] : plan.streams) {
        if (key.second != "R01.log") {
            EXPECT_EQ(s.next, 1u) << key.second; // of messages 1 to 4, one in each
        }
    }
}

// A log that is the file on standard input, by its name or through a link, is not
// opened: the run says so, naming it, leaves it byte for byte, does the rest of its
// work and ends with status 3.
TEST(ConcurrentRuns, LogThatIsTheInputIsLeftAsItIs)
{
    packet_test::TestMessage first, second;
    first.conference = 1;
    first.text = packet_test::qwk_lines({"to the input's own name"});
    second.conference = 2;
    second.text = packet_test::qwk_lines({"to another log"});
    const std::string packet = packet_test::packet({first, second, first});
    const std::string capture = "Scanning (1)\nDate: a\none\n<<<>>>\nScanning (2)\nDate: b\n"
                                "two\n<<<>>>\nScanning (1)\nDate: c\nthree\n<<<>>>\n";
    const std::string dump = "Msg #: 1\nline\n";

    struct Case {
        const char* name;
        const char* program;
        std::string input;
        std::string input_name;          // the file on standard input
        std::string log_argument;
        std::string named;               // the log named in the message
        std::string other_log;           // written as usual ("" = none)
        std::string other_text;
    };
    const std::vector<Case> cases = {
        {"morbit", MORBIT_PATH, packet, "R01.log", "R", "R01.log", "R02.log",
         packet_test::logged_heading(second) + "to another log\r\n"},
        {"taskorn", TASKORN_PATH, capture, "R01.log", "R", "R01.log", "R02.log",
         "Date: b\r\ntwo\r\n\r\n"},
        {"provisk", PROVISK_PATH, dump, "ALL.TXT", "ALL.TXT", "ALL.TXT", "", ""},
        {"provisk_through_a_link", PROVISK_PATH, dump, "ALL.TXT", "LINK.TXT", "LINK.TXT", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir / c.input_name, c.input);
        if (c.log_argument == "LINK.TXT") {
            ASSERT_EQ(link((dir / c.input_name).c_str(), (dir / "LINK.TXT").c_str()), 0);
        }
        RunOptions options;
        options.stdin_path = dir / c.input_name;
        options.working_dir = dir.path();
        const RunResult r = run_program(c.program, {c.log_argument}, options);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, "Unable to open output file '" + c.named +
                             "': It is the file being read on standard input\n");
        EXPECT_EQ(read_file(dir / c.input_name), c.input);
        if (!c.other_log.empty()) {
            EXPECT_EQ(read_file(dir / c.other_log), c.other_text);
        }
    }
}

} // namespace
