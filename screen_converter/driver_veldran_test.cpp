// veldran run for real in a scratch folder: the command line, screen-image input,
// ANSI-text input, and what standard output receives when it is not a terminal.
#include "screen_converter/testing/driver_test_screens.h"

#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <dirent.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace veldran::driver_testing;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

const std::string usage_text =
    "\n"
    "VELDRAN 1.01  Text screen to compact ANSI converter, by the BBS log suite developers.\n"
    "Free to use, copy and share; every screen is redrawn as it is converted.\n"
    "\n"
    "VELDRAN [-V] [-T] [-B] infile.ext outpath\n\n"
    "   infile.ext    is the input path, filename and extension(e.g. 'INPUT.BIN')\n"
    "   outpath       is the output path and filename(e.g. 'OUTPUT')\n"
    "   -V            is optional, requesting vertical rather than horizontal scan.\n"
    "   -B            input is in binary screen format with 4000 bytes per screen.\n"
    "                 When this is specified, file extensions are numbered in\n"
    "                 ascending order (e.g. 'OUTPUT.001', 'OUTPUT.002') where each\n"
    "                 file represents one 4000-byte image from the input file.\n"
    "   -T            When this is specified, the input file is taken to be\n"
    "                 already in ANSI format, and is re-scanned into a single file.\n\n"
    " Notes:          Either -B or -T must be specified, but not both.\n"
    "                 ANSI.SYS or an equivalent must be loaded.\n"
    "                 (under Desqview use DVANSI.COM or an equivalent)\n";

const std::string preamble = "\x1b[0m\x1b[2J";

RunResult veldran(const std::vector<std::string>& args, const ScratchDir& dir)
{
    testing_support::RunOptions options;
    options.working_dir = dir.path();
    return run_program(VELDRAN_PATH, args, options);
}

std::set<std::string> files_in(const ScratchDir& dir)
{
    std::set<std::string> names;
    if (DIR* d = opendir(dir.path().c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        closedir(d);
    }
    return names;
}

// Screens that differ from one another, with colours, blocks and control glyphs.
dos::ScreenImage sample_screen(int n)
{
    dos::ScreenImage image = screen_with_text(1 + n % 20, 1 + n % 50, "Screen " + std::to_string(n));
    const std::string art = "\xc9\xcd\xbb\xdb\xdb \x01\x02\x7f\xb0\xb1\xb2";
    for (std::size_t i = 0; i < art.size(); ++i) {
        image[(22 * 80 + 10 + i) * 2] = static_cast<std::uint8_t>(art[i]);
        image[(22 * 80 + 10 + i) * 2 + 1] = static_cast<std::uint8_t>(0x1E + n + i * 0x11);
    }
    return image;
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class VeldranRejects : public ::testing::TestWithParam<UsageCase> {};

// The input named never exists: a rejected command line opens nothing.
TEST_P(VeldranRejects, UsageOnStandardOutput)
{
    const UsageCase& c = GetParam();
    ScratchDir dir;
    const RunResult r = veldran(c.args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, usage_text);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(files_in(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranRejects,
    ::testing::Values(
        UsageCase{"no_arguments", {}, ""},
        UsageCase{"both_modes", {"-B", "-T", "in", "OUT"}, ""},
        UsageCase{"neither_mode", {"-V", "in", "OUT"}, ""},
        UsageCase{"one_path", {"-B", "in"}, ""},
        UsageCase{"no_path", {"-T"}, ""},
        UsageCase{"each_invalid_argument_reported_in_order",
                  {"-x", "in", "-", "-B", "-BT", "OUT", "third", "-VB"},
                  "Invalid argument: '-x'\nInvalid argument: '-'\nInvalid argument: '-BT'\n"
                  "Invalid argument: 'third'\nInvalid argument: '-VB'\n"},
        UsageCase{"invalid_even_when_the_rest_is_right", {"-B", "in", "OUT", "-q"},
                  "Invalid argument: '-q'\n"},
        UsageCase{"long_options_are_not_options_beside_others", {"--help", "-B", "in", "OUT"},
                  "Invalid argument: '--help'\n"},
        UsageCase{"version_is_only_understood_alone", {"--version", "x"},
                  "Invalid argument: '--version'\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Veldran, HelpAndVersion)
{
    ScratchDir dir;
    const RunResult help = veldran({"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usage_text);
    EXPECT_EQ(help.err, "");
    const RunResult version = veldran({"--version"}, dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "VELDRAN 1.01\n");
    EXPECT_EQ(version.err, "");
}

// Lower-case options, options after the paths, repeated options: all accepted, and
// a successful run prints no banner.
TEST(Veldran, OptionsInAnyCaseAndPlace)
{
    const std::vector<std::vector<std::string>> command_lines = {
        {"-b", "in.bin", "OUT"}, {"in.bin", "OUT", "-B"}, {"in.bin", "-B", "OUT", "-B"},
        {"-v", "in.bin", "-b", "OUT"}, {"in.bin", "OUT", "-V", "-b"}};
    const std::string screen = image_bytes(sample_screen(1));
    for (const auto& args : command_lines) {
        ScratchDir dir;
        write_file(dir / "in.bin", screen);
        const RunResult r = veldran(args, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, read_file(dir / "OUT.001")) << "the console shows just the encoded screen";
        EXPECT_EQ(look_difference(sample_screen(1), played(read_file(dir / "OUT.001"))), "");
    }
    ScratchDir dir;
    write_file(dir / "in.ans", "Hi");
    const RunResult r = veldran({"in.ans", "OUT", "-t"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(file_exists(dir / "OUT.001"));
}

// -V visits the cells column by column: another stream, the same picture.
TEST(Veldran, VerticalScanDrawsTheSameScreenInAnotherOrder)
{
    ScratchDir dir;
    dos::ScreenImage image = screen_with_text(1, 1, "AB");
    image[160] = 'C';
    image[162] = 'D';
    write_file(dir / "in.bin", image_bytes(image));
    ASSERT_EQ(veldran({"-B", "in.bin", "H"}, dir).status, 0);
    ASSERT_EQ(veldran({"-B", "-V", "in.bin", "V"}, dir).status, 0);
    EXPECT_NE(read_file(dir / "H.001"), read_file(dir / "V.001"));
    EXPECT_EQ(look_difference(image, played(read_file(dir / "V.001"))), "");
    EXPECT_EQ(look_difference(image, played(read_file(dir / "H.001"))), "");
}

struct BinaryCase {
    const char* name;
    int whole_screens;
    std::size_t extra_bytes;
    int status;
    std::string err;
};

void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.name; }

class VeldranBinaryScreens : public ::testing::TestWithParam<BinaryCase> {};

// One file per whole screen, each redrawing its screen; stdout is every file's
// bytes in turn. A partial screen at the end is reported after the whole ones.
TEST_P(VeldranBinaryScreens, OneFilePerScreen)
{
    const BinaryCase& c = GetParam();
    ScratchDir dir;
    std::string input;
    for (int n = 1; n <= c.whole_screens; ++n)
        input += image_bytes(sample_screen(n));
    input += std::string(c.extra_bytes, 'x');
    write_file(dir / "in.bin", input);
    const RunResult r = veldran({"-B", "in.bin", "OUT"}, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    std::set<std::string> expected_files = {"in.bin"};
    std::string console;
    for (int n = 1; n <= c.whole_screens; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "OUT.%03d", n);
        expected_files.insert(name);
        const std::string file = read_file(dir / name);
        EXPECT_EQ(file.substr(0, 8), preamble);
        EXPECT_EQ(look_difference(sample_screen(n), played(file)), "") << name;
        console += file;
    }
    EXPECT_EQ(files_in(dir), expected_files);
    EXPECT_EQ(r.out, console);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranBinaryScreens,
    ::testing::Values(
        BinaryCase{"empty_input_no_file", 0, 0, 0, ""},
        BinaryCase{"one_screen", 1, 0, 0, ""},
        BinaryCase{"two_screens", 2, 0, 0, ""},
        BinaryCase{"two_screens_and_100_bytes", 2, 100, 11,
                   "File 'in.bin' is of improper format.\n"},
        BinaryCase{"less_than_one_screen", 0, 3999, 11, "File 'in.bin' is of improper format.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The number takes at least three digits, and more when it needs them.
TEST(Veldran, TheThousandthScreenHasFourDigits)
{
    ScratchDir dir;
    write_file(dir / "in.bin", std::string(1000 * 4000, '\0'));
    const RunResult r = veldran({"-B", "in.bin", "S"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::set<std::string> files = files_in(dir);
    EXPECT_EQ(files.size(), 1001u);
    for (const char* name : {"S.001", "S.099", "S.100", "S.999", "S.1000"})
        EXPECT_EQ(files.count(name), 1u) << name;
    EXPECT_EQ(read_file(dir / "S.1000"), preamble);
}

// The number does not wrap past 32767 (a sparse input: 32768 screens of zeros).
TEST(Veldran, ScreenNumbersDoNotWrap)
{
    ScratchDir dir;
    const std::string input = dir / "in.bin";
    write_file(input, "");
    ASSERT_EQ(truncate(input.c_str(), 32768L * 4000), 0);
    const RunResult r = veldran({"-B", "in.bin", "S"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(file_exists(dir / "S.32767"));
    EXPECT_EQ(read_file(dir / "S.32768"), preamble);
    EXPECT_FALSE(file_exists(dir / "S.-32768"));
    EXPECT_EQ(files_in(dir).size(), 32769u);
}

// However long the base, the name is formed in full.
TEST(Veldran, LongOutputBaseKeptWhole)
{
    ScratchDir dir;
    const std::string base(120, 'b');
    write_file(dir / "in.bin", image_bytes(sample_screen(3)));
    const RunResult r = veldran({"-B", "in.bin", base}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"in.bin", base + ".001"}));
}

// An existing output file is cut before it is written: no tail of it stays.
TEST(Veldran, ExistingLongerOutputIsReplacedWhole)
{
    ScratchDir dir;
    write_file(dir / "in.bin", image_bytes(sample_screen(2)));
    write_file(dir / "OUT.001", std::string(20000, '#'));
    const RunResult r = veldran({"-B", "in.bin", "OUT"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "OUT.001"), r.out);
    EXPECT_EQ(r.out.find('#'), std::string::npos);
}

struct TextCase {
    const char* name;
    std::string input;
    std::size_t played; // how much of the input reaches the console (npos: all)
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class VeldranAnsiText : public ::testing::TestWithParam<TextCase> {};

std::string long_text(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i)
        s += "\x1b[" + std::to_string(31 + i % 7) + "mline " + std::to_string(i) + "\r\n";
    return s.substr(0, n);
}

// The console receives the reset and clear, then the input up to its first Ctrl-Z,
// then the encoded screen, which is the one output file and redraws what the input
// left on the screen.
TEST_P(VeldranAnsiText, PlayedCapturedAndEncoded)
{
    const TextCase& c = GetParam();
    ScratchDir dir;
    write_file(dir / "in.ans", c.input);
    const RunResult r = veldran({"-T", "in.ans", "OUT"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"in.ans", "OUT.001"}));
    const std::string file = read_file(dir / "OUT.001");
    const std::string console = preamble + c.input.substr(0, c.played);
    EXPECT_EQ(r.out, console + file);
    const dos::ScreenImage shown = played(file);
    EXPECT_EQ(look_difference(played(console), shown), "");
    EXPECT_EQ(blank_difference(shown, 24, 25), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranAnsiText,
    ::testing::Values(
        TextCase{"empty_input_gives_the_preamble_alone", "", 0},
        TextCase{"colours_and_glyphs", "\xc9\xcd\xbb Hi\r\n\x1b[1;31;44mRed\x1b[5m\x01\x02",
                 std::string::npos},
        TextCase{"input_ends_inside_a_sequence", "Hi\x1b[3", std::string::npos},
        TextCase{"ctrl_z_then_a_sauce_record",
                 "Hi\r\n\x1b[32mthere\x1a" "SAUCE00title of the drawing      author", 14},
        TextCase{"ctrl_z_first", "\x1a\x1b[44mnever", 0},
        TextCase{"ctrl_z_in_a_later_chunk", long_text(4500) + "\x1a" "after", 4500},
        TextCase{"ctrl_z_as_byte_4000", long_text(3999) + "\x1a" + long_text(600), 3999},
        TextCase{"long_input_without_ctrl_z_played_whole", long_text(9000), std::string::npos}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Veldran, EmptyAnsiTextWritesOnlyThePreamble)
{
    ScratchDir dir;
    write_file(dir / "in.ans", "");
    const RunResult r = veldran({"-T", "in.ans", "OUT"}, dir);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "OUT.001"), preamble);
}

// The record after the Ctrl-Z is not on the captured screen.
TEST(Veldran, SauceRecordAfterCtrlZIsNotDrawn)
{
    ScratchDir dir;
    write_file(dir / "in.ans", "Hello\x1a" "SAUCE00Title");
    ASSERT_EQ(veldran({"-T", "in.ans", "OUT"}, dir).status, 0);
    const std::string file = read_file(dir / "OUT.001");
    EXPECT_EQ(file.find("SAUCE"), std::string::npos);
    EXPECT_EQ(look_difference(screen_with_text(1, 1, "Hello"), played(file)), "");
}

} // namespace
