// veldran on real ANSI drawings and screen images that nobody here wrote: played
// again, each output file shows what its input showed, as a viewer sees it.
#include "screen_converter/testing/driver_test_screens.h"

#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace veldran::driver_testing;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::ScratchDir;

namespace fs = std::filesystem;

std::vector<fs::path> corpus_files(const std::string& folder)
{
    std::vector<fs::path> files;
    const fs::path top = fs::path(SUITE_CORPUS_DIR) / folder;
    std::error_code error;
    if (!fs::is_directory(top, error))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(top))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

RunResult veldran(const std::vector<std::string>& args, const ScratchDir& dir)
{
    testing_support::RunOptions options;
    options.working_dir = dir.path();
    return run_program(VELDRAN_PATH, args, options);
}

TEST(VeldranCorpus, AnsiTextRoundTrip)
{
    const std::vector<fs::path> files = corpus_files("ans");
    if (files.empty())
        GTEST_SKIP() << "no corpus of ANSI files at " << SUITE_CORPUS_DIR << "/ans";
    for (const fs::path& file : files) {
        const std::string input = read_file(file.string());
        const std::string shown_part = input.substr(0, input.find('\x1a'));
        const dos::ScreenImage original = played(shown_part);
        for (const char* scan : {"", "-V"}) {
            SCOPED_TRACE(file.string() + " " + scan);
            ScratchDir dir;
            std::vector<std::string> args = {"-T", file.string(), "OUT"};
            if (*scan)
                args.push_back(scan);
            const RunResult r = veldran(args, dir);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string output = read_file(dir / "OUT.001");
            EXPECT_EQ(r.out, "\x1b[0m\x1b[2J" + shown_part + output);
            const dos::ScreenImage again = played(output);
            EXPECT_EQ(look_difference(original, again), "");
            EXPECT_EQ(blank_difference(again, 24, 25), "");
        }
    }
}

TEST(VeldranCorpus, ScreenImageRoundTrip)
{
    const std::vector<fs::path> files = corpus_files("bin");
    if (files.empty())
        GTEST_SKIP() << "no corpus of screen images at " << SUITE_CORPUS_DIR << "/bin";
    for (const fs::path& file : files) {
        const std::string input = read_file(file.string());
        ASSERT_EQ(input.size() % 4000, 0u) << file;
        for (const char* scan : {"", "-V"}) {
            SCOPED_TRACE(file.string() + " " + scan);
            ScratchDir dir;
            std::vector<std::string> args = {"-B", file.string(), "OUT"};
            if (*scan)
                args.push_back(scan);
            const RunResult r = veldran(args, dir);
            ASSERT_EQ(r.status, 0) << r.err;
            dos::ScreenImage original{};
            std::copy(input.begin(), input.begin() + 4000, original.begin());
            EXPECT_EQ(look_difference(original, played(read_file(dir / "OUT.001"))), "");
        }
    }
}

} // namespace
