// Log converters in little room: with an 8 MB stack limit and 9 or 12 MB of address
// space the writer thread starts all the same, on a small stack of its own, and
// leaves the logs the room for their buffers (a log whose large buffers are refused
// is written through smaller ones); a hundred open logs of a capture take their
// buffers at the size they use. Each run gives exactly the logs of a run without
// limits. And under any limit on address space, from
// one in which the program cannot even start to one in which it has all it needs, a
// log holds nothing but whole messages of the free run.
#include "packet_log/testing/packet_builder.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::ScratchDir;

const auto& files_in = testing_support::files_with_contents;

// A message in each of a hundred conferences, some long, then again.
std::string captures()
{
    std::string text;
    for (int m = 0; m < 300; ++m) {
        text += "Scanning (" + std::to_string(m % 100) + ")\nDate: " + std::to_string(m) + "\n";
        for (int i = 0; i < (m % 7 == 0 ? 3000 : 20); ++i)
            text += "line " + std::to_string(i) + " of message " + std::to_string(m) + "\n";
        text += "<<<>>>\n";
    }
    return text;
}

std::string packet(int conferences = 3)
{
    std::vector<packet_test::TestMessage> messages;
    for (int m = 0; m < 60; ++m) {
        packet_test::TestMessage message;
        // Conferences 0, 1, ... or, for more than three, numbers above 99 too (4001, ...).
        const int conference = conferences <= 3 ? m % conferences : (m % conferences) * 1000 + 1 + m % 2;
        message.conference = static_cast<std::uint8_t>(conference & 0xFF);
        message.conference_high = static_cast<std::uint8_t>(conference >> 8);
        std::vector<std::string> lines;
        for (int i = 0; i < (m % 5 == 0 ? 8000 : 10); ++i)
            lines.push_back("line " + std::to_string(i) + " of message " + std::to_string(m));
        message.text = packet_test::qwk_lines(lines);
        messages.push_back(message);
    }
    return packet_test::packet(messages);
}

struct RoomCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::string input;
    std::string message_start; // what begins a message of its logs at the start of a line
};

// The log cut where each message begins.
std::vector<std::string> messages_of(const std::string& log, const std::string& start)
{
    std::vector<std::size_t> at;
    for (std::size_t p = log.find(start); p != std::string::npos; p = log.find(start, p + 1))
        if (p == 0 || log[p - 1] == '\n')
            at.push_back(p);
    std::vector<std::string> messages;
    if (at.empty() || at.front() != 0)
        at.insert(at.begin(), 0);
    for (std::size_t i = 0; i < at.size(); ++i)
        messages.push_back(log.substr(at[i], (i + 1 < at.size() ? at[i + 1] : log.size()) - at[i]));
    return messages;
}

// Whether `part` is `whole` with some of its messages left out, none of them cut.
bool whole_messages_of(const std::string& part, const std::string& whole, const std::string& start)
{
    if (part.empty())
        return true;
    const std::vector<std::string> kept = messages_of(part, start);
    const std::vector<std::string> all = messages_of(whole, start);
    std::size_t next = 0;
    for (const std::string& message : kept) {
        while (next < all.size() && all[next] != message)
            ++next;
        if (next == all.size())
            return false;
        ++next;
    }
    return true;
}

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class LittleRoom : public ::testing::TestWithParam<RoomCase> {};

TEST_P(LittleRoom, WritesWhatAFreeRunWrites)
{
#ifdef PROGRAMS_UNDER_SANITIZERS
    GTEST_SKIP() << "the sanitizers' runtime does not start in 9 MB of address space";
#endif
    const RoomCase& c = GetParam();
    ScratchDir free_dir;
    RunOptions options;
    options.stdin_bytes = c.input;
    options.working_dir = free_dir.path();
    const RunResult expected = run_program(c.program, c.args, options);
    ASSERT_EQ(expected.status, 0) << expected.err;
    // 9 MB: the program and its logs, but no 8 MB thread stack (once the writer's
    // stack, so the writes went in the foreground); 12000 KB: room for an 8 MB stack,
    // which then left none for the logs' buffers (once "Cannot allocate memory").
    for (const long limit : {9L << 20, 12000L << 10}) {
        SCOPED_TRACE("address space limit " + std::to_string(limit));
        ScratchDir tight_dir;
        options.working_dir = tight_dir.path();
        options.stack_limit = 8L << 20;
        options.address_space_limit = limit;
        const RunResult r = run_program(c.program, c.args, options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, expected.err);
        EXPECT_EQ(files_in(tight_dir), files_in(free_dir));
    }
}

// From a limit too small to load the program to one above what it needs: a log is
// never left with part of a message. Where the C++ runtime itself cannot start (it
// ends by abort before the program's first line) nothing is opened at all; wherever
// the program runs, it ends with a status and says why memory was missing.
TEST_P(LittleRoom, UnderAnyLimitEveryLogHoldsWholeMessagesOnly)
{
#ifdef PROGRAMS_UNDER_SANITIZERS
    GTEST_SKIP() << "the sanitizers' runtime does not start in a few MB of address space";
#endif
    const RoomCase& c = GetParam();
    ScratchDir free_dir;
    RunOptions options;
    options.stdin_bytes = c.input;
    options.working_dir = free_dir.path();
    ASSERT_EQ(run_program(c.program, c.args, options).status, 0);
    const std::map<std::string, std::string> free_logs = files_in(free_dir);
    for (long limit = 2L << 20; limit <= 10L << 20; limit += 64L << 10) {
        SCOPED_TRACE("address space limit " + std::to_string(limit));
        ScratchDir dir;
        options.working_dir = dir.path();
        options.stack_limit = 8L << 20;
        options.address_space_limit = limit;
        const RunResult r = run_program(c.program, c.args, options);
        const std::map<std::string, std::string> logs = files_in(dir);
        if (r.status >= 127 || r.out.empty()) {
            EXPECT_TRUE(logs.empty()) << "status " << r.status << ": " << r.err;
            continue;
        }
        if (r.status != 0) {
            EXPECT_NE(r.err.find("Cannot allocate memory"), std::string::npos) << r.status << ": " << r.err;
        }
        for (const auto& [name, text] : logs) {
            ASSERT_TRUE(free_logs.count(name)) << name;
            EXPECT_TRUE(whole_messages_of(text, free_logs.at(name), c.message_start)) << name;
        }
    }
}

// A hundred logs kept open in about 3 MB of address space, the program's own
// included: their buffers are allocated at the size they use, a refused allocation
// takes a smaller buffer or closes the least recently used log and tries again, and
// the logs are those of a free run.
TEST(LittleRoomTaskorn, HundredLogsInThreeMegabytes)
{
#ifdef PROGRAMS_UNDER_SANITIZERS
    GTEST_SKIP() << "the sanitizers' runtime does not start in 3 MB of address space";
#endif
    ScratchDir free_dir, tight_dir;
    RunOptions options;
    options.stdin_bytes = captures();
    options.working_dir = free_dir.path();
    ASSERT_EQ(run_program(TASKORN_PATH, {"R"}, options).status, 0);
    options.working_dir = tight_dir.path();
    options.stack_limit = 8L << 20;
    options.address_space_limit = 3L << 20;
    const RunResult r = run_program(TASKORN_PATH, {"R"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files_in(tight_dir), files_in(free_dir));
}

INSTANTIATE_TEST_SUITE_P(
    Converters, LittleRoom,
    ::testing::Values(RoomCase{"taskorn_hundred_logs", TASKORN_PATH, {"R"}, captures(), "Date: "},
                      RoomCase{"morbit_three_logs", MORBIT_PATH, {"R"}, packet(), "\r\nDate: "},
                      RoomCase{"morbit_three_mailboxes", MORBIT_PATH, {"--mbox", "R"}, packet(), "From "},
                      RoomCase{"morbit_every_slot", MORBIT_PATH, {"--all-conferences", "A"}, packet(5), "\r\nDate: "},
                      RoomCase{"provisk_long_dump", PROVISK_PATH, {"ALL.LOG"}, "Msg #: 1\n" + captures(), "Date: "}),
    [](const ::testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// VELDRAN under any limit on address space: every output it leaves is the whole file
// a free run writes under that name; one it could not finish is not there. Pages of
// ANSI text, and of a screen image of any height; PNG pictures of pages.
TEST(LittleRoomVeldran, UnderAnyLimitEveryOutputIsWhole)
{
#ifdef PROGRAMS_UNDER_SANITIZERS
    GTEST_SKIP() << "the sanitizers' runtime does not start in a few MB of address space";
#endif
    std::string picture;
    for (int row = 0; row < 400; ++row)
        picture += "\x1b[" + std::to_string(31 + row % 7) + "mrow " + std::to_string(row) + " \xdb\xdb\xb2\xb1\r\n";
    std::string image;
    for (int cell = 0; cell < 400 * 80; ++cell)
        image += std::string{static_cast<char>('a' + cell % 26), static_cast<char>(1 + cell % 127)};
    struct Run {
        std::vector<std::string> args;
        std::string input;
    };
    for (const Run& run : {Run{{"-T", "-P", "in", "OUT"}, picture}, Run{{"-B", "-P", "in", "OUT"}, image},
                           Run{{"-T", "-P", "--png", "in", "OUT"}, picture}}) {
        SCOPED_TRACE(run.args[0]);
        ScratchDir free_dir;
        testing_support::write_file(free_dir / "in", run.input);
        RunOptions options;
        options.working_dir = free_dir.path();
        ASSERT_EQ(run_program(VELDRAN_PATH, run.args, options).status, 0);
        const std::map<std::string, std::string> free_files = files_in(free_dir);
        for (long limit = 2L << 20; limit <= 6L << 20; limit += 32L << 10) {
            SCOPED_TRACE("address space limit " + std::to_string(limit));
            ScratchDir dir;
            testing_support::write_file(dir / "in", run.input);
            options.working_dir = dir.path();
            options.stack_limit = 8L << 20;
            options.address_space_limit = limit;
            const RunResult r = run_program(VELDRAN_PATH, run.args, options);
            if (r.status != 0 && r.status < 127) {
                EXPECT_NE(r.err.find("Cannot allocate memory"), std::string::npos) << r.status << ": " << r.err;
            }
            for (const auto& [name, text] : files_in(dir)) {
                ASSERT_TRUE(free_files.count(name)) << name;
                EXPECT_EQ(text, free_files.at(name)) << name;
            }
        }
    }
}

} // namespace
