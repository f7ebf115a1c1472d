// veldran run for real in a scratch folder: the command line, screen-image input,
// ANSI-text input, and what standard output receives when it is not a terminal.
#include "screen_converter/testing/driver_test_screens.h"
#include "screen_converter/testing/run_veldran.h"

#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <dirent.h>
#include <sys/statvfs.h>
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
using veldran::driver_testing::veldran; // the run, not the namespace

const std::string preamble = "\x1b[0m\x1b[2J";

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

// The input named never exists: a rejected command line opens nothing. Every one
// prints the usage text that a run without arguments prints, which the table of all
// five programs' command lines (tests/) holds word for word.
TEST_P(VeldranRejects, UsageOnStandardOutput)
{
    const UsageCase& c = GetParam();
    ScratchDir dir;
    const std::string usage_text = veldran({}, dir).out;
    ASSERT_EQ(usage_text.rfind("\nVELDRAN 1.01 ", 0), 0u) << usage_text;
    const RunResult r = veldran(c.args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, usage_text);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(files_in(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranRejects,
    ::testing::Values(
        // A wrong count of names or of -B and -T once gave the usage text alone; a line
        // for each now says what was wrong, unless an argument was invalid (that is told).
        UsageCase{"no_arguments", {}, "No name given; two are needed\nNeither -B nor -T given; one of them is needed\n"},
        UsageCase{"both_modes", {"-B", "-T", "in", "OUT"}, "Both -B and -T given; only one of them is allowed\n"},
        UsageCase{"neither_mode", {"-V", "in", "OUT"}, "Neither -B nor -T given; one of them is needed\n"},
        UsageCase{"one_path", {"-B", "in"}, "1 name given (in); two are needed\n"},
        UsageCase{"no_path", {"-T"}, "No name given; two are needed\n"},
        UsageCase{"invalid_and_one_path", {"-x", "in"}, "Invalid argument: '-x'\n"},
        // A lone "-" after the input path is now the output base (standard output), so
        // it stands before the input path here, where it is still invalid.
        UsageCase{"each_invalid_argument_reported_in_order",
                  {"-x", "-", "in", "-B", "-BT", "OUT", "third", "-VB"},
                  "Invalid argument: '-x'\nInvalid argument: '-'\nInvalid argument: '-BT'\n"
                  "Invalid argument: 'third'\nInvalid argument: '-VB'\n"},
        UsageCase{"invalid_even_when_the_rest_is_right", {"-B", "in", "OUT", "-q"},
                  "Invalid argument: '-q'\n"},
        UsageCase{"long_options_are_not_options_beside_others", {"--help", "-B", "in", "OUT"},
                  "Invalid argument: '--help'\n"},
        UsageCase{"version_is_only_understood_alone", {"--version", "x"},
                  "Invalid argument: '--version'\n"},
        UsageCase{"line_ends_option_beside_screen_images", {"-u", "-B", "in", "OUT"},
                  "Invalid argument: '-u'\n"},
        UsageCase{"line_ends_option_without_a_mode", {"in", "OUT", "-U"},
                  "Invalid argument: '-U'\n"},
        // -P beside -B is accepted now (one image of any height, as pages); -U beside
        // them is still invalid, alone.
        UsageCase{"line_ends_option_beside_paged_screen_images", {"-B", "-P", "-U", "in", "OUT"},
                  "Invalid argument: '-U'\n"},
        UsageCase{"pages_without_a_mode", {"-p", "--utf8", "in", "OUT"}, "Invalid argument: '-p'\n"},
        UsageCase{"art_beside_screen_images", {"-B", "--art", "in", "OUT"},
                  "Invalid argument: '--art'\n"},
        UsageCase{"art_is_exact", {"-T", "--ART", "-art", "in", "OUT"},
                  "Invalid argument: '--ART'\nInvalid argument: '-art'\n"},
        UsageCase{"long_words_are_exact", {"-T", "--UTF8", "--ice=1", "-utf8", "in", "OUT"},
                  "Invalid argument: '--UTF8'\nInvalid argument: '--ice=1'\n"
                  "Invalid argument: '-utf8'\n"},
        UsageCase{"an_output_is_text_or_a_picture", {"-T", "--png", "in", "--utf8", "OUT"},
                  "Invalid argument: '--png'\n"},
        UsageCase{"pictures_without_a_mode", {"--png", "in", "OUT"},
                  "Neither -B nor -T given; one of them is needed\n"},
        UsageCase{"standard_output_is_no_input", {"-T", "-", "OUT"}, "Invalid argument: '-'\n"},
        UsageCase{"standard_output_once", {"-T", "in", "-", "-"}, "Invalid argument: '-'\n"}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start)
{
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

// The help speaks of Linux: a usage line, one line for each option, examples to type,
// one line for each exit status, where the manual is; nothing of the DOS drivers.
TEST(Veldran, HelpIsALinuxHelp)
{
    ScratchDir dir;
    const RunResult help = veldran({"--help"}, dir);
    ASSERT_EQ(help.status, 0);
    const std::vector<std::string> lines = lines_of(help.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("Usage: veldran ", 0), 0u) << lines[0];
    for (const char* option : {"  -B ", "  -T ", "  -P ", "  -U ", "  -V ", "  --utf8 ", "  --png ",
                               "  --ice ", "  -h, --help ", "  --version "})
        EXPECT_TRUE(has_line_starting(lines, option)) << option;
    // Pages and UTF-8 text brought two more examples (one of them the way to look at a
    // picture in a terminal): from two or three to as many as five.
    int examples = 0;
    for (const std::string& line : lines)
        examples += line.rfind("  veldran ", 0) == 0;
    EXPECT_GE(examples, 2);
    EXPECT_LE(examples, 5);
    for (const char* status : {"  0 ", "  1 ", "  3 ", "  11 ", "  21 ", "  other "})
        EXPECT_TRUE(has_line_starting(lines, status)) << status;
    EXPECT_NE(help.out.find("man veldran"), std::string::npos);
    for (const char* dos_only : {"ANSI.SYS", "DVANSI", "Desqview", "infile.ext"})
        EXPECT_EQ(help.out.find(dos_only), std::string::npos) << dos_only;
    for (const std::string& line : lines)
        EXPECT_LT(line.size(), 80u) << line;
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
    const RunResult u = veldran({"-u", "in.ans", "-t", "U"}, dir);
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_EQ(read_file(dir / "U.001"), read_file(dir / "OUT.001"));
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
    std::string extra; // after the whole screens
    int status;
    std::string err;
    bool through_a_pipe_too = true;
};

void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.name; }

class VeldranBinaryScreens : public ::testing::TestWithParam<BinaryCase> {};

// One file per whole screen, each redrawing its screen; stdout is every file's
// bytes in turn. A partial screen at the end is reported after the whole ones, and
// writes no file: the one of its number, already there, is kept. The input is a
// file, and then the same bytes through a pipe, whose size is not known before its
// end.
TEST_P(VeldranBinaryScreens, OneFilePerScreen)
{
    const BinaryCase& c = GetParam();
    std::string input;
    for (int n = 1; n <= c.whole_screens; ++n)
        input += image_bytes(sample_screen(n));
    input += c.extra;
    for (const bool pipe : {false, true}) {
        if (pipe && !c.through_a_pipe_too)
            continue;
        SCOPED_TRACE(pipe ? "through a pipe" : "from a file");
        ScratchDir dir;
        testing_support::RunOptions options;
        options.working_dir = dir.path();
        char next[16];
        std::snprintf(next, sizeof next, "OUT.%03d", c.whole_screens + 1);
        const std::string kept = "a file already there\r\n";
        write_file(dir / next, kept);
        std::set<std::string> expected_files = {next};
        std::string err = c.err;
        if (pipe) {
            options.stdin_bytes = input;
            for (std::size_t at; (at = err.find("in.bin")) != std::string::npos;)
                err.replace(at, 6, "/dev/stdin");
        } else {
            write_file(dir / "in.bin", input);
            expected_files.insert("in.bin");
        }
        const RunResult r =
            run_program(VELDRAN_PATH, {"-B", pipe ? "/dev/stdin" : "in.bin", "OUT"}, options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, err);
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
        EXPECT_EQ(read_file(dir / next), kept);
        EXPECT_EQ(r.out, console);
    }
}

// What drawing programs append: a 128-byte record that starts "SAUCE00" and gives in
// its byte 104 the number of 64-byte comment lines, which stand before it after
// "COMNT".
std::string sauce_record(int comment_lines)
{
    std::string record = "SAUCE00" "Title of the drawing" + std::string(101, ' ');
    record[104] = static_cast<char>(comment_lines);
    return record;
}

std::string comment_block(int lines)
{
    std::string block = "COMNT";
    for (int i = 0; i < lines; ++i)
        block += "comment line " + std::to_string(i) + std::string(64 - 13 - std::to_string(i).size(), '.');
    return block;
}

// A binary-text record (data type 5) that gives the image's width, in its file type
// as pairs of columns.
std::string binary_text_record(int columns)
{
    std::string record = sauce_record(0);
    record[94] = 5;
    record[95] = static_cast<char>(columns / 2);
    return record;
}

// The improper-format message is followed now by a note that says why, from the bytes
// the screens take (a SAUCE tail aside).
std::string improper(const std::string& why)
{
    return "File 'in.bin' is of improper format.\nNote: 'in.bin' holds " + why + "\n";
}
const std::string not_rows = ", not a whole number of 4000-byte screens, nor of 160-byte rows of 80 columns.";

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranBinaryScreens,
    ::testing::Values(
        BinaryCase{"empty_input_no_file", 0, "", 0, ""},
        BinaryCase{"one_screen", 1, "", 0, ""},
        BinaryCase{"two_screens", 2, "", 0, ""},
        BinaryCase{"two_screens_and_100_bytes", 2, std::string(100, 'x'), 11, improper("8100 bytes" + not_rows)},
        BinaryCase{"two_screens_and_part_of_a_third", 2, image_bytes(sample_screen(3)).substr(0, 1234),
                   11, improper("9234 bytes" + not_rows)},
        BinaryCase{"less_than_one_screen", 0, std::string(3999, 'x'), 11, improper("3999 bytes" + not_rows)},
        BinaryCase{"two_screens_and_three_rows", 2, std::string(480, 'x'), 11,
                   improper("8480 bytes, not a whole number of 4000-byte screens; -P reads it as one"
                            " image of 80 columns and 53 rows.")},
        BinaryCase{"a_sauce_record_of_another_width", 1, std::string(100, 'x') + "\x1a" + binary_text_record(202),
                   11, improper("4100 bytes (a SAUCE tail aside), not a whole number of 4000-byte screens; its"
                                " SAUCE record says the image is 202 columns wide, and -B reads images 80"
                                " columns wide.")},
        BinaryCase{"sauce_after_ctrl_z", 2, "\x1a" + sauce_record(0), 0, ""},
        BinaryCase{"sauce_without_ctrl_z", 1, sauce_record(0), 0, ""},
        BinaryCase{"sauce_with_comments_after_ctrl_z", 1, "\x1a" + comment_block(3) + sauce_record(3),
                   0, ""},
        BinaryCase{"sauce_with_comments_without_ctrl_z", 2, comment_block(1) + sauce_record(1), 0, ""},
        BinaryCase{"sauce_alone", 0, "\x1a" + sauce_record(0), 0, ""},
        // Only a file's size is known at the start; through a pipe the comments would
        // be taken for a screen.
        BinaryCase{"sauce_with_more_comments_than_a_screen", 1,
                   "\x1a" + comment_block(255) + sauce_record(255), 0, "", false},
        BinaryCase{"sauce_after_other_bytes", 1, "xx\x1a" + sauce_record(0), 11,
                   improper("4002 bytes (a SAUCE tail aside)" + not_rows)},
        BinaryCase{"sauce_after_two_ctrl_z", 1, "\x1a\x1a" + sauce_record(0), 11,
                   improper("4001 bytes (a SAUCE tail aside)" + not_rows)},
        // Only a Ctrl-Z may stand between the last screen and the tail.
        BinaryCase{"sauce_after_one_other_byte", 2, "\x1b" + sauce_record(0), 11,
                   improper("8001 bytes (a SAUCE tail aside)" + not_rows)},
        BinaryCase{"sauce_with_comments_after_one_other_byte", 1,
                   std::string(1, '\0') + comment_block(2) + sauce_record(2), 11,
                   improper("4001 bytes (a SAUCE tail aside)" + not_rows)},
        BinaryCase{"sauce_promising_missing_comments", 1, "\x1a" + sauce_record(2), 11,
                   improper("4129 bytes" + not_rows)},
        BinaryCase{"sauce_not_at_the_end", 1, "\x1a" + sauce_record(0) + "x", 11,
                   improper("4130 bytes" + not_rows)},
        BinaryCase{"sauce_record_cut_short", 1, "\x1a" + sauce_record(0).substr(0, 127), 11,
                   improper("4128 bytes" + not_rows)}),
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

// Why the folder cannot hold `files` small files of one block each, or "". A file
// system that counts no inodes (f_files 0) has no limit on them.
std::string room_for_files(const ScratchDir& dir, unsigned long long files)
{
    struct statvfs room {};
    if (statvfs(dir.path().c_str(), &room) != 0)
        return "the scratch folder's free space cannot be read";
    const unsigned long long block = room.f_frsize ? room.f_frsize : room.f_bsize;
    const unsigned long long bytes_needed = files * std::max(block, 4096ULL) + (8ULL << 20);
    if (room.f_bavail * block < bytes_needed)
        return "the scratch folder " + dir.path() + " has less than " +
               std::to_string(bytes_needed >> 20) + " MB free";
    if (room.f_files != 0 && room.f_favail < files + 16)
        return "the scratch folder " + dir.path() + " has fewer than " + std::to_string(files + 16) +
               " free inodes";
    return {};
}

// The number does not wrap past 32767 (a sparse input: 32768 screens of zeros).
TEST(Veldran, ScreenNumbersDoNotWrap)
{
    ScratchDir dir;
    if (const std::string why = room_for_files(dir, 32769); !why.empty())
        GTEST_SKIP() << why << ", which 32,768 output files need";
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
    std::string err;    // the notes on standard error
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class VeldranAnsiText : public ::testing::TestWithParam<TextCase> {};

std::string repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::string long_text(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i)
        s += "\x1b[" + std::to_string(31 + i % 7) + "mline " + std::to_string(i) + "\r\n";
    return s.substr(0, n);
}

const std::string blank_note = "Note: 'in.ans' ends on a blank screen; the output draws nothing.\n";

std::string scroll_note(long long rows)
{
    return "Note: 'in.ans' scrolled " + std::to_string(rows) + (rows == 1 ? " row" : " rows") +
           " off the top of the screen; the output holds rows 1 to 23 of the last screen only"
           " (-P keeps them all, as pages).\n"; // the note names -P since -P came
}

// For text of lines shorter than the screen, starting at the top: every line feed
// past the 24th scrolls.
std::string scroll_note_for_lines(const std::string& text)
{
    const long long line_feeds = std::count(text.begin(), text.end(), '\n');
    return line_feeds > 24 ? scroll_note(line_feeds - 24) : "";
}

// The console receives the reset and clear, then the input up to its first Ctrl-Z or
// a SAUCE tail at its end, then the encoded screen, which is the one output file and
// redraws what the input left on the screen.
TEST_P(VeldranAnsiText, PlayedCapturedAndEncoded)
{
    const TextCase& c = GetParam();
    ScratchDir dir;
    write_file(dir / "in.ans", c.input);
    const RunResult r = veldran({"-T", "in.ans", "OUT"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"in.ans", "OUT.001"}));
    const std::string file = read_file(dir / "OUT.001");
    const std::string console = preamble + c.input.substr(0, c.played);
    EXPECT_EQ(r.out, console + file);
    const dos::ScreenImage shown = played(file);
    EXPECT_EQ(look_difference(played(console), shown), "");
    EXPECT_EQ(blank_difference(shown, 24, 25), "");
    if (c.played == 0) {
        EXPECT_EQ(file, preamble) << "a cleared screen is the preamble alone";
    }
    const bool record_played = c.input.substr(0, c.played).find("SAUCE00") != std::string::npos;
    EXPECT_EQ(file.find("SAUCE00") != std::string::npos, record_played);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranAnsiText,
    ::testing::Values(
        TextCase{"empty_input_gives_the_preamble_alone", "", 0, blank_note},
        TextCase{"colours_and_glyphs", "\xc9\xcd\xbb Hi\r\n\x1b[1;31;44mRed\x1b[5m\x01\x02",
                 std::string::npos, ""},
        TextCase{"input_ends_inside_a_sequence", "Hi\x1b[3", std::string::npos, ""},
        TextCase{"ctrl_z_then_a_sauce_record",
                 "Hi\r\n\x1b[32mthere\x1a" "SAUCE00title of the drawing      author", 14, ""},
        TextCase{"ctrl_z_first", "\x1a\x1b[44mnever", 0, blank_note},
        TextCase{"ctrl_z_in_a_later_chunk", long_text(4500) + "\x1a" "after", 4500,
                 scroll_note_for_lines(long_text(4500))},
        TextCase{"ctrl_z_as_byte_4000", long_text(3999) + "\x1a" + long_text(600), 3999,
                 scroll_note_for_lines(long_text(3999))},
        TextCase{"long_input_without_ctrl_z_played_whole", long_text(9000), std::string::npos,
                 scroll_note_for_lines(long_text(9000))},
        // The text is read in pieces of 64 KiB: what ends it may lie in any of them.
        TextCase{"ctrl_z_past_the_first_piece", long_text(70000) + "\x1a" "after", 70000,
                 scroll_note_for_lines(long_text(70000))},
        TextCase{"ctrl_z_as_the_last_byte_of_a_piece", long_text(65535) + "\x1a" + long_text(600),
                 65535, scroll_note_for_lines(long_text(65535))},
        TextCase{"ctrl_z_as_the_first_byte_of_a_piece", long_text(65536) + "\x1a" + long_text(600),
                 65536, scroll_note_for_lines(long_text(65536))},
        TextCase{"sauce_past_the_first_piece", long_text(140000) + comment_block(1) + sauce_record(1),
                 140000, scroll_note_for_lines(long_text(140000))},
        TextCase{"sauce_without_ctrl_z", "Hi\r\n\x1b[32mthere" + sauce_record(0), 14, ""},
        TextCase{"sauce_with_comments_without_ctrl_z", "Hi there" + comment_block(2) + sauce_record(2),
                 8, ""},
        TextCase{"sauce_in_a_later_chunk", long_text(5000) + comment_block(1) + sauce_record(1), 5000,
                 scroll_note_for_lines(long_text(5000))},
        TextCase{"sauce_alone", sauce_record(0), 0, blank_note},
        TextCase{"sauce_not_at_the_end_is_drawn", "Hi" + sauce_record(0) + "!", std::string::npos, ""},
        TextCase{"sauce_promising_missing_comments_is_drawn", "Hi" + sauce_record(1),
                 std::string::npos, ""},
        TextCase{"one_row_off_the_top", repeat("line\r\n", 25), std::string::npos, scroll_note(1)},
        TextCase{"six_rows_off_the_top", repeat("line\r\n", 30), std::string::npos, scroll_note(6)},
        TextCase{"a_full_screen_wraps_into_one_scroll", std::string(2000, 'x'), std::string::npos,
                 scroll_note(1)},
        TextCase{"the_last_row_reached_without_a_scroll", repeat("line\r\n", 24) + "last",
                 std::string::npos, ""},
        TextCase{"scrolled_then_cleared", repeat("line\r\n", 30) + "\x1b[2J", std::string::npos,
                 scroll_note(6) + blank_note},
        TextCase{"text_only_below_row_23_is_not_kept", repeat("\r\n", 23) + "bottom",
                 std::string::npos, blank_note}),
    [](const auto& info) { return std::string(info.param.name); });

// -U plays each line feed as carriage return and line feed, so text with Unix line
// ends draws as the same text with DOS line ends does; without it the lines stair.
TEST(Veldran, UnixLineEndsPlayedAsDosLineEnds)
{
    const std::string unix_lines = "\x1b[1;33mone\ntwo\r\nthree\x1b[2\nfour\n\nfive";
    const std::string dos_lines = "\x1b[1;33mone\r\ntwo\r\r\nthree\x1b[2\r\nfour\r\n\r\nfive";
    // Also over many pieces of input: the lines again and again from the top (no
    // scroll), past 64 KiB, where a piece with its carriage returns is larger still.
    for (const int times : {1, 3000}) {
        SCOPED_TRACE(times);
        const std::string unix_text = repeat("\x1b[H" + unix_lines, times);
        const std::string dos_text = repeat("\x1b[H" + dos_lines, times);
        ScratchDir dir;
        write_file(dir / "unix.ans", unix_text);
        write_file(dir / "dos.ans", dos_text);
        const RunResult unix_run = veldran({"-T", "-U", "unix.ans", "U"}, dir);
        const RunResult dos_run = veldran({"dos.ans", "D", "-t"}, dir);
        const RunResult stairs = veldran({"-T", "unix.ans", "S"}, dir);
        ASSERT_EQ(unix_run.status, 0) << unix_run.err;
        ASSERT_EQ(dos_run.status, 0);
        ASSERT_EQ(stairs.status, 0);
        EXPECT_EQ(unix_run.err, "");
        const std::string file = read_file(dir / "U.001");
        EXPECT_EQ(file, read_file(dir / "D.001"));
        EXPECT_EQ(unix_run.out, preamble + dos_text + file) << "the console is given the CR too";
        EXPECT_NE(read_file(dir / "S.001"), file);
        EXPECT_EQ(look_difference(played(unix_text), played(read_file(dir / "S.001"))), "");
    }
}

} // namespace
