// Every program does the same work, byte for byte, when its standard output is a
// pipe whose reader went away, or when its standard output and error are closed
// (so that the files it opens would otherwise take their numbers), or in a stack of
// 256 KiB (its large buffers are not on the stack).
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

struct ProgramCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::string input;                // standard input
    std::vector<std::string> files;   // what the run leaves, compared with a plain run
    std::string seed_file;            // a file to create first ("" = none)
    std::string seed_bytes;
};

const std::string screen(4000, '\x07');

std::string qwk_packet()
{
    std::string header(128, ' ');
    header.replace(1, 3, "417");
    header.replace(8, 8, "05-12-91");
    header.replace(16, 5, "21:03");
    header.replace(21, 3, "ALL");
    header.replace(46, 3, "JOE");
    header.replace(71, 5, "Hello");
    header.replace(116, 1, "2");
    header[122] = '\xE1';
    header[123] = 1;
    header[124] = 0;
    std::string text = "Hi there\xE3";
    text.resize(128, ' ');
    return std::string(128, ' ') + header + text;
}

const ProgramCase cases[] = {
    {"veldran", VELDRAN_PATH, {"-B", "in.bin", "OUT"}, "", {"OUT.001"}, "in.bin",
     std::string(4000, '\x41')},
    {"morbit", MORBIT_PATH, {"REMOTE"}, qwk_packet(), {"REMOTE01.log"}, "", ""},
    {"taskorn", TASKORN_PATH, {"REMOTE"}, "Scanning (3)\nDate: 01-01-93\nHello\n<<<>>>\n",
     {"REMOTE03.log"}, "", ""},
    {"provisk", PROVISK_PATH, {"REMOTE.LOG"}, "Msg #: 1\nHello\n", {"REMOTE.LOG"}, "", ""},
    {"glimner", GLIMNER_PATH, {"cut.txt"}, "", {"cut.txt"}, "cut.txt", "kept\nlost"},
};

RunResult run_in(const ScratchDir& dir, const ProgramCase& c, RunOptions options)
{
    if (!c.seed_file.empty())
        write_file(dir / c.seed_file, c.seed_bytes);
    options.stdin_bytes = c.input;
    options.working_dir = dir.path();
    return run_program(c.program, c.args, options);
}

class StandardStreams : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(StandardStreams, ChangeNothingInTheFiles)
{
    const ProgramCase& c = GetParam();
    ScratchDir plain_dir;
    const RunResult plain = run_in(plain_dir, c, {});

    for (const RunOptions& options :
         {stdout_reader_gone_options(), closed_fds_options({1, 2}), stack_limit_options(256 * 1024)}) {
        ScratchDir dir;
        const RunResult r = run_in(dir, c, options);
        EXPECT_EQ(r.status, plain.status) << (options.stdout_reader_gone ? "reader gone" : options.stack_limit >= 0 ? "small stack" : "closed");
        for (const std::string& file : c.files)
            EXPECT_EQ(read_file(dir / file), read_file(plain_dir / file)) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, StandardStreams, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
