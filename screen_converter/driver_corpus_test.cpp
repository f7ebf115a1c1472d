// veldran on real ANSI drawings and screen images that nobody here wrote: played
// again, each output file shows what its input showed, as a viewer sees it.
#include "screen_converter/sauce_tail.h"
#include "screen_converter/testing/corpus_files.h"
#include "screen_converter/testing/driver_test_screens.h"
#include "screen_converter/testing/run_veldran.h"

#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace veldran::driver_testing;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::ScratchDir;
using veldran::driver_testing::veldran; // the run, not the namespace

namespace fs = std::filesystem;

// Played up to the first Ctrl-Z, and never into the SAUCE tail, whether a Ctrl-Z
// stands before it or not.
TEST(VeldranCorpus, AnsiTextRoundTrip)
{
    const std::vector<fs::path> files = corpus_files("ans");
    if (files.empty())
        GTEST_SKIP() << "no corpus of ANSI files at " << SUITE_CORPUS_DIR << "/ans";
    for (const fs::path& file : files) {
        const std::string input = read_file(file.string());
        const std::string shown_part =
            input.substr(0, std::min(input.find('\x1a'), sauce_tail_start(input)));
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

// The SAUCE tails that real drawings end in (with and without a Ctrl-Z before them,
// with and without comments) are no improper format after a screen image.
TEST(VeldranCorpus, SauceTailsAfterAScreenImage)
{
    const std::vector<fs::path> files = corpus_files("ans");
    const dos::ScreenImage image = screen_with_text(3, 7, "a screen", 0x1E);
    int tails = 0;
    for (const fs::path& file : files) {
        const std::string input = read_file(file.string());
        std::size_t start = sauce_tail_start(input);
        if (start == std::string::npos)
            continue;
        if (start > 0 && input[start - 1] == '\x1a')
            --start;
        ++tails;
        SCOPED_TRACE(file.string());
        ScratchDir dir;
        testing_support::write_file(dir / "in.bin", image_bytes(image) + input.substr(start));
        const RunResult r = veldran({"-B", "in.bin", "OUT"}, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, read_file(dir / "OUT.001"));
        EXPECT_EQ(look_difference(image, played(r.out)), "");
        EXPECT_FALSE(testing_support::file_exists(dir / "OUT.002"));
    }
    if (tails == 0)
        GTEST_SKIP() << "no ANSI file with a SAUCE record at " << SUITE_CORPUS_DIR << "/ans";
}

// The screens VELDRAN finds in a file of screen images: its bytes up to a SAUCE tail
// at its end (recognised as VELDRAN recognises one), or up to the Ctrl-Z before the
// tail when that is where whole screens end. Empty, with the reason in `why_not`, when
// those bytes are no whole number of screens: such a file is not judged here.
std::string screens_of(const std::string& file, std::string& why_not)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    const veldran::SauceTail tail = veldran::sauce_tail_ending(bytes, file.size());
    const std::size_t start = file.size() - tail.bytes; // the file's size without a tail
    std::size_t end = file.size();
    if (start % dos::screen_bytes == 0)
        end = start;
    else if (tail.after_mark && (start - 1) % dos::screen_bytes == 0)
        end = start - 1;
    if (end % dos::screen_bytes != 0)
        why_not = (tail.bytes ? "the " + std::to_string(start) + " bytes before its SAUCE tail"
                              : "its " + std::to_string(start) + " bytes") +
                  " are not a whole number of 4000-byte screens";
    else if (end == 0)
        why_not = "it holds no screen";
    return why_not.empty() ? file.substr(0, end) : std::string();
}

std::string output_name(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "OUT.%03d", number);
    return name;
}

// Each screen of each file, converted, shows what the screen held; a SAUCE tail after
// the last one is no screen and no fault.
TEST(VeldranCorpus, ScreenImageRoundTrip)
{
    const std::vector<fs::path> files = corpus_files("bin");
    int judged = 0;
    for (const fs::path& file : files) {
        std::string why_not;
        const std::string screens = screens_of(read_file(file.string()), why_not);
        if (!why_not.empty()) {
            std::cout << "[ SKIPPED  ] " << file.string() << ": " << why_not << "\n";
            continue;
        }
        ++judged;
        const int count = static_cast<int>(screens.size() / dos::screen_bytes);
        for (const char* scan : {"", "-V"}) {
            SCOPED_TRACE(file.string() + " " + scan);
            ScratchDir dir;
            std::vector<std::string> args = {"-B", file.string(), "OUT"};
            if (*scan)
                args.push_back(scan);
            const RunResult r = veldran(args, dir);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            for (int number = 1; number <= count; ++number) {
                SCOPED_TRACE(output_name(number));
                dos::ScreenImage original{};
                std::copy_n(screens.begin() + (number - 1) * dos::screen_bytes, dos::screen_bytes,
                            original.begin());
                EXPECT_EQ(look_difference(original, played(read_file(dir / output_name(number)))), "");
            }
            EXPECT_FALSE(testing_support::file_exists(dir / output_name(count + 1)));
        }
    }
    if (judged == 0)
        GTEST_SKIP() << "no file of whole screen images at " << SUITE_CORPUS_DIR << "/bin";
}

} // namespace
