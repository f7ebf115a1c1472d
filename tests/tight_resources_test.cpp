// Log converters in little room: with an 8 MB stack limit and 9 MB of address space
// a thread cannot be started, and the logs are written in the foreground; a hundred
// open logs of a capture take their buffers at the size they use. Each run gives
// exactly the logs of a run without limits.
#include "packet_log/testing/packet_builder.h"
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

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

std::map<std::string, std::string> files_in(const ScratchDir& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files[entry.path().filename().string()] = read_file(entry.path().string());
    return files;
}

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

std::string packet()
{
    std::vector<packet_test::TestMessage> messages;
    for (int m = 0; m < 60; ++m) {
        packet_test::TestMessage message;
        message.conference = static_cast<std::uint8_t>(m % 3);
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
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class LittleRoom : public ::testing::TestWithParam<RoomCase> {};

TEST_P(LittleRoom, WritesWhatAFreeRunWrites)
{
#ifdef PROGRAMS_UNDER_SANITIZERS
    GTEST_SKIP() << "the sanitizers' runtime does not start in 9 MB of address space";
#endif
    const RoomCase& c = GetParam();
    ScratchDir free_dir, tight_dir;
    RunOptions options;
    options.stdin_bytes = c.input;
    options.working_dir = free_dir.path();
    const RunResult expected = run_program(c.program, c.args, options);
    ASSERT_EQ(expected.status, 0) << expected.err;
    options.working_dir = tight_dir.path();
    options.stack_limit = 8L << 20;
    options.address_space_limit = 9L << 20; // the program and its logs, but no 8 MB thread stack
    const RunResult r = run_program(c.program, c.args, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, expected.err);
    EXPECT_EQ(files_in(tight_dir), files_in(free_dir));
}

INSTANTIATE_TEST_SUITE_P(
    Converters, LittleRoom,
    ::testing::Values(RoomCase{"taskorn_hundred_logs", TASKORN_PATH, {"R"}, captures()},
                      RoomCase{"morbit_three_logs", MORBIT_PATH, {"R"}, packet()},
                      RoomCase{"provisk_long_dump", PROVISK_PATH, {"ALL.LOG"}, "Msg #: 1\n" + captures()}),
    [](const ::testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

} // namespace
