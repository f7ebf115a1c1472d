// veldran --png run for real: each picture read back with libpng (testing/
// png_reader.h), cell by cell, to the glyph bits of the table the program was built
// with and the 16 VGA colours, against the screen the same input gives as ANSI (or,
// where the ANSI stream may differ in what does not show there, against the console
// played here); for screen images and ANSI text, files and standard output, pages,
// blink and iCE colours. And the build-time font tool, on fonts made here.
#include "screen_converter/testing/corpus_files.h"
#include "screen_converter/testing/kept_rows_model.h"
#include "screen_converter/testing/page_checks.h"
#include "screen_converter/testing/png_reader.h"
#include "screen_converter/testing/run_veldran.h"
#include "screen_converter/testing/started_program.h"

#include "screen_converter/vga_font.h"

#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>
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

namespace fs = std::filesystem;

const std::string preamble = "\x1b[0m\x1b[2J";

// The VGA text colours, by PC colour number, as the picture must show them.
constexpr std::uint8_t vga_rgb[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

std::string lines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "\x1b[" + std::to_string(31 + i % 7) + ";" + std::to_string(40 + i % 5) + "mrow " +
                std::to_string(i) + " \xdb\xb1\r\n";
    return text;
}

std::vector<PictureRow> rows_of(const dos::ScreenImage& screen, int count = 23)
{
    std::vector<PictureRow> rows(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r)
        std::copy(screen.begin() + r * 160, screen.begin() + (r + 1) * 160, rows[static_cast<std::size_t>(r)].begin());
    return rows;
}

void append(std::vector<PictureRow>& rows, const std::vector<PictureRow>& more)
{
    rows.insert(rows.end(), more.begin(), more.end());
}

// "" when the PNG is a whole image of exactly these rows of cells, 8x16 pixels each:
// the glyph's set bits in the foreground colour (with its bright bit), the others in
// the background (bright with iCE colours when the top bit is set, dark otherwise).
std::string picture_difference(const std::string& png, const std::vector<PictureRow>& rows,
                               const std::vector<bool>& ice_rows)
{
    const DecodedPng image = decode_png(png);
    if (!image.fault.empty())
        return image.fault;
    if (!image.ends_at_its_end)
        return "bytes after the image's end";
    if (image.width != 640 || image.height != rows.size() * 16)
        return "the image is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
               ", not 640x" + std::to_string(rows.size() * 16);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < 80; ++c) {
            const std::uint8_t character = rows[r][c * 2];
            const std::uint8_t attribute = rows[r][c * 2 + 1];
            const int foreground = attribute & 0x0F;
            const int background = (attribute >> 4 & 7) | (ice_rows[r] && (attribute & 0x80) ? 8 : 0);
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 8; ++x) {
                    const bool set = (veldran::vga_font[character][y] & (0x80 >> x)) != 0;
                    const std::uint8_t* want = vga_rgb[set ? foreground : background];
                    const std::uint8_t* got = image.pixel(static_cast<std::uint32_t>(c * 8 + x),
                                                          static_cast<std::uint32_t>(r * 16 + y));
                    if (!std::equal(want, want + 3, got)) {
                        char where[160];
                        std::snprintf(where, sizeof where,
                                      "row %zu column %zu (byte %02Xh, attribute %02Xh): pixel %d,%d is "
                                      "%d,%d,%d, not %d,%d,%d",
                                      r + 1, c + 1, character, attribute, x, y, got[0], got[1], got[2],
                                      want[0], want[1], want[2]);
                        return where;
                    }
                }
            }
        }
    }
    return {};
}

std::string picture_difference(const std::string& png, const std::vector<PictureRow>& rows, bool ice)
{
    return picture_difference(png, rows, std::vector<bool>(rows.size(), ice));
}

// Screens that hold every byte in many attributes (blink and bright backgrounds among
// them), colours in runs, and random cells.
std::vector<dos::ScreenImage> sample_screens()
{
    std::vector<dos::ScreenImage> screens(3);
    std::mt19937 random(27);
    for (std::size_t cell = 0; cell < 2000; ++cell) {
        screens[0][cell * 2] = static_cast<std::uint8_t>(cell);
        screens[0][cell * 2 + 1] = static_cast<std::uint8_t>(cell * 7 + cell / 256 * 37);
        screens[1][cell * 2] = cell % 3 == 0 ? ' ' : static_cast<std::uint8_t>(0xB0 + cell % 4 * 11);
        screens[1][cell * 2 + 1] = static_cast<std::uint8_t>(0x80 | (cell / 80 % 8) << 4 | cell % 16);
        screens[2][cell * 2] = static_cast<std::uint8_t>(random());
        screens[2][cell * 2 + 1] = static_cast<std::uint8_t>(random());
    }
    return screens;
}

struct ScreensCase {
    const char* name;
    std::vector<std::string> options;
    bool ice;
};

class VeldranPngScreens : public ::testing::TestWithParam<ScreensCase> {};

// Each screen image's rows 1-23 are its file's picture; with OUTBASE "-" one picture
// of the three screens' rows, one after another, is standard output.
TEST_P(VeldranPngScreens, EachScreenIsDrawnCellByCell)
{
    const std::vector<dos::ScreenImage> screens = sample_screens();
    std::string input;
    std::vector<PictureRow> all_rows;
    for (const dos::ScreenImage& screen : screens) {
        input += image_bytes(screen);
        append(all_rows, rows_of(screen));
    }
    ScratchDir dir;
    write_file(dir / "in.bin", input);
    std::vector<std::string> args = GetParam().options;
    args.insert(args.end(), {"-B", "--png", "in.bin", "OUT"});
    const RunResult files = veldran(args, dir);
    ASSERT_EQ(files.status, 0) << files.err;
    EXPECT_EQ(files.out, "") << "a picture is no console input";
    EXPECT_EQ(files.err, "");
    for (std::size_t k = 1; k <= screens.size(); ++k)
        EXPECT_EQ(picture_difference(read_file(dir / numbered("OUT", k)), rows_of(screens[k - 1]), GetParam().ice),
                  "")
            << numbered("OUT", k);
    EXPECT_FALSE(file_exists(dir / numbered("OUT", screens.size() + 1)));

    args.back() = "-";
    const RunResult standard_output = veldran(args, dir);
    ASSERT_EQ(standard_output.status, 0) << standard_output.err;
    EXPECT_EQ(picture_difference(standard_output.out, all_rows, GetParam().ice), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranPngScreens,
    ::testing::Values(ScreensCase{"blink_on_a_dark_background", {}, false},
                      ScreensCase{"ice_colours_a_bright_background", {"--ice"}, true},
                      ScreensCase{"vertical_scan_changes_nothing", {"-V"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    bool ice;
};

class VeldranPngText : public ::testing::TestWithParam<TextCase> {};

// The picture of the screen the text leaves: the same, pixel for pixel, as the
// screen its ANSI output redraws, and as the console played here shows it (where
// iCE colours make a blinking space's top bit show, which the ANSI stream need not
// keep).
TEST_P(VeldranPngText, TheScreenTheTextLeavesIsDrawn)
{
    const TextCase& c = GetParam();
    ScratchDir dir;
    write_file(dir / "in.ans", c.text);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-T", "in.ans", "ANSI"});
    ASSERT_EQ(veldran(args, dir).status, 0);
    args.insert(args.begin(), "--png");
    args.back() = "PNG";
    const RunResult r = veldran(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string picture = read_file(dir / "PNG.001");
    EXPECT_FALSE(file_exists(dir / "PNG.002"));
    const std::string text = c.text.substr(0, std::min(c.text.find('\x1a'), sauce_tail_start(c.text)));
    EXPECT_EQ(picture_difference(picture, rows_of(played(preamble + text)), c.ice), "");
    if (!c.ice) {
        EXPECT_EQ(picture_difference(picture, rows_of(played(read_file(dir / "ANSI.001"))), false), "");
    }
    args.back() = "-";
    EXPECT_EQ(veldran(args, dir).out, picture) << "standard output gets the one output's picture";
}

std::string sauce_record(std::uint8_t flags)
{
    std::string record = "SAUCE00";
    record.resize(128, ' ');
    record[94] = 1;  // data type: character
    record[95] = 1;  // file type: ANSI
    record[96] = 80; // width
    record[104] = 0; // no comment lines
    record[105] = static_cast<char>(flags);
    return "\x1a" + record;
}

const std::string coloured_text =
    "\x1b[1;33;44mBright yellow on blue \x1b[0;31;47mred on white \x1b[5;32;41mblinking green on red"
    "\x1b[0m\r\n\xc9\xcd\xcd\xbb \xdb\xb2\xb1\xb0 \x1b[1;30m\xfe dark grey \x1b[0;7m reverse \x1b[8mhidden"
    "\x1b[0m\r\n\x1b[5;46m    \x1b[0m \x01\x02\x03\x04\x05\x06\x0e\x0f\x10\x11\x7f\xe0\xe1\xff end\r\n"
    "\x1b[24;1H\x1b[33mrow 24 is not in the picture\x1b[10;70Hwraps past the edge";

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranPngText,
    ::testing::Values(
        TextCase{"colours_glyphs_and_blink", coloured_text, {}, false},
        TextCase{"blink_as_a_bright_background_with_ice", coloured_text, {"--ice"}, true},
        TextCase{"ice_colours_from_the_sauce_record", coloured_text + sauce_record(0x01), {}, true},
        TextCase{"a_sauce_record_without_the_ice_flag", coloured_text + sauce_record(0x00), {}, false},
        TextCase{"ice_colours_switched_on_by_the_art", "\x1b[?33h" + coloured_text, {"--art"}, true},
        TextCase{"and_off_again", "\x1b[?33h" + coloured_text + "\x1b[?33l", {"--art"}, false},
        TextCase{"an_empty_text_is_a_blank_picture", "", {}, false},
        TextCase{"scrolled_text_shows_its_last_screen", lines(40), {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture of every page, files or one picture on standard output, is the whole
// picture that -P keeps, rows of a gap across a page end included.
TEST(VeldranPngPages, TheStreamIsTheWholePicture)
{
    std::string gap_text = "\x1b[1;36mTOP\r\n";
    for (int i = 0; i < 29; ++i)
        gap_text += "\r\n";
    gap_text += lines(40) + "\x1b[5;44mBOTTOM\x1b[0m";
    ScratchDir dir;
    write_file(dir / "in.ans", gap_text);
    const std::vector<PictureRow> picture = model_picture(gap_text);
    const std::size_t pages = model_page_count(picture);
    ASSERT_GE(pages, 3u);
    std::vector<PictureRow> all_rows;
    for (std::size_t k = 1; k <= pages; ++k)
        append(all_rows, rows_of(model_page(picture, k)));

    const RunResult standard_output = veldran({"-T", "-P", "--png", "in.ans", "-"}, dir);
    ASSERT_EQ(standard_output.status, 0) << standard_output.err;
    EXPECT_EQ(picture_difference(standard_output.out, all_rows, false), "");

    ASSERT_EQ(veldran({"-T", "-P", "--png", "in.ans", "PNG"}, dir).status, 0);
    ASSERT_EQ(veldran({"-T", "-P", "in.ans", "ANSI"}, dir).status, 0);
    for (std::size_t k = 1; k <= pages; ++k) {
        SCOPED_TRACE(numbered("PNG", k));
        const std::string page = read_file(dir / numbered("PNG", k));
        EXPECT_EQ(picture_difference(page, rows_of(model_page(picture, k)), false), "");
        EXPECT_EQ(picture_difference(page, rows_of(played(read_file(dir / numbered("ANSI", k)))), false), "");
    }
    EXPECT_FALSE(file_exists(dir / numbered("PNG", pages + 1)));
}

// With --art the text switches iCE colours as it plays: each page is drawn as they
// were when it was written, on standard output as in the files.
TEST(VeldranPngPages, EachPageTakesTheIceColoursOfItsTime)
{
    std::string text;
    // Page 1 is written once its rows have scrolled off, before the switch; the
    // others at the end, after it.
    for (int i = 1; i <= 60; ++i)
        text += "\x1b[5;3" + std::to_string(i % 8) + ";4" + std::to_string(i % 7 + 1) + "mblinking row " +
                std::to_string(i) + "\r\n";
    text += "\x1b[?33hthe rest in iCE colours";
    ScratchDir dir;
    write_file(dir / "in.ans", text);
    const std::vector<PictureRow> picture = model_picture(text);
    ASSERT_EQ(model_page_count(picture), 3u);
    std::vector<PictureRow> rows;
    for (std::size_t k = 1; k <= 3; ++k)
        append(rows, rows_of(model_page(picture, k)));
    std::vector<bool> ice(rows.size(), true);
    std::fill(ice.begin(), ice.begin() + 23, false);
    const RunResult r = veldran({"-T", "-P", "--art", "--png", "in.ans", "-"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(picture_difference(r.out, rows, ice), "");
    ASSERT_EQ(veldran({"-T", "-P", "--art", "--png", "in.ans", "PNG"}, dir).status, 0);
    EXPECT_EQ(picture_difference(read_file(dir / "PNG.001"), rows_of(model_page(picture, 1)), false), "");
    EXPECT_EQ(picture_difference(read_file(dir / "PNG.002"), rows_of(model_page(picture, 2)), true), "");
    EXPECT_EQ(picture_difference(read_file(dir / "PNG.003"), rows_of(model_page(picture, 3)), true), "");
}

// A screen image of any height (-B -P) is paged as played text is: its pages' rows,
// the last page filled out with blank rows, in one picture and a picture a page.
TEST(VeldranPngPages, AnImageOfAnyHeightIsPaged)
{
    const std::vector<dos::ScreenImage> screens = sample_screens();
    std::vector<PictureRow> rows = rows_of(screens[2], 25);
    append(rows, rows_of(screens[1], 25));
    rows.resize(50);
    std::string input;
    for (const PictureRow& row : rows)
        input.append(row.begin(), row.end());
    ScratchDir dir;
    write_file(dir / "in.bin", input);
    std::vector<PictureRow> pages = rows;
    PictureRow blank;
    for (std::size_t i = 0; i < blank.size(); i += 2) {
        blank[i] = ' ';
        blank[i + 1] = 0x07;
    }
    pages.resize(69, blank);
    const RunResult r = veldran({"-B", "-P", "--png", "in.bin", "-"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(picture_difference(r.out, pages, false), "");
    ASSERT_EQ(veldran({"-B", "-P", "--png", "in.bin", "PNG"}, dir).status, 0);
    for (std::size_t k = 1; k <= 3; ++k)
        EXPECT_EQ(picture_difference(read_file(dir / numbered("PNG", k)),
                                     std::vector<PictureRow>(pages.begin() + (k - 1) * 23, pages.begin() + k * 23),
                                     false),
                  "")
            << numbered("PNG", k);
    EXPECT_FALSE(file_exists(dir / "PNG.004"));
}

// Every real drawing as one picture on standard output: the pages' rows, iCE colours
// where its SAUCE record asks for them.
TEST(VeldranPngCorpus, EveryDrawingAsOnePicture)
{
    const std::vector<fs::path> files = corpus_files("ans");
    if (files.empty())
        GTEST_SKIP() << "no corpus of ANSI files at " << SUITE_CORPUS_DIR << "/ans";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string input = read_file(file.string());
        const std::size_t tail = sauce_tail_start(input);
        const bool ice = input.size() >= 128 && input.compare(input.size() - 128, 7, "SAUCE00") == 0 &&
                         (input[input.size() - 128 + 105] & 0x01) != 0;
        const std::vector<PictureRow> picture = model_picture(input.substr(0, std::min(input.find('\x1a'), tail)));
        std::vector<PictureRow> all_rows;
        for (std::size_t k = 1; k <= model_page_count(picture); ++k)
            append(all_rows, rows_of(model_page(picture, k)));
        ScratchDir dir;
        const RunResult r = veldran({"-T", "-P", "--png", file.string(), "-"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(picture_difference(r.out, all_rows, ice), "");
    }
}

// A picture that cannot be written whole is removed, as any output is; the ones
// before it stay.
TEST(VeldranPngRefused, APictureThatCannotBeWrittenWholeIsRemoved)
{
    const std::vector<dos::ScreenImage> screens = sample_screens();
    ScratchDir reference;
    write_file(reference / "in.bin", image_bytes(screens[1]) + image_bytes(screens[2]));
    ASSERT_EQ(veldran({"-B", "--png", "in.bin", "OUT"}, reference).status, 0);
    const std::size_t first = read_file(reference / "OUT.001").size();
    const std::size_t second = read_file(reference / "OUT.002").size();
    ASSERT_LT(first, second);

    ScratchDir dir;
    write_file(dir / "in.bin", image_bytes(screens[1]) + image_bytes(screens[2]));
    const RunResult r = veldran({"-B", "--png", "in.bin", "OUT"}, dir, static_cast<long>((first + second) / 2));
    EXPECT_EQ(r.status, 27);
    EXPECT_EQ(r.err, "\nError writing 'OUT.002': File too large\n\n"
                     "'OUT.002' is removed: it could not be written whole.\n");
    EXPECT_EQ(read_file(dir / "OUT.001"), read_file(reference / "OUT.001"));
    EXPECT_FALSE(file_exists(dir / "OUT.002"));
}

// Screen images that end in part of a screen: the picture on standard output holds
// the whole screens, and the run still ends with the improper format.
TEST(VeldranPngRefused, ThePictureOnStandardOutputHoldsTheScreensBeforeAFailure)
{
    const std::vector<dos::ScreenImage> screens = sample_screens();
    ScratchDir dir;
    write_file(dir / "in.bin", image_bytes(screens[0]) + image_bytes(screens[1]) + "partial");
    const RunResult r = veldran({"-B", "--png", "in.bin", "-"}, dir);
    EXPECT_EQ(r.status, 11);
    EXPECT_EQ(r.err.rfind("File 'in.bin' is of improper format.\n", 0), 0u) << r.err;
    std::vector<PictureRow> rows = rows_of(screens[0]);
    append(rows, rows_of(screens[1]));
    EXPECT_EQ(picture_difference(r.out, rows, false), "");
}

// The rows of a tall picture on standard output wait in a temporary file: where none
// can be made, the run says so and standard output gets no half picture.
TEST(VeldranPngRefused, NoRoomForTheRowsOfATallPictureIsReported)
{
    ScratchDir dir;
    write_file(dir / "in.ans", lines(2000));
    const char* saved = std::getenv("TMPDIR");
    const std::string kept = saved ? saved : "";
    setenv("TMPDIR", (dir / "no such folder").c_str(), 1);
    const RunResult r = veldran({"-T", "-P", "--png", "in.ans", "-"}, dir);
    saved ? setenv("TMPDIR", kept.c_str(), 1) : unsetenv("TMPDIR");
    EXPECT_EQ(r.status, ENOENT);
    // The message names the folder that was to hold the rows (it named '-', which
    // took nothing and is not where the error lies).
    EXPECT_EQ(r.err, "\nError writing the picture's rows to a temporary file in '" + dir / "no such folder" +
                         "': No such file or directory\n\n");
    EXPECT_EQ(r.out, "");

    const RunResult free_run = veldran({"-T", "-P", "--png", "in.ans", "-"}, dir);
    ASSERT_EQ(free_run.status, 0) << free_run.err;
    EXPECT_EQ(decode_png(free_run.out).height, (2000u + 22) / 23 * 23 * 16);
}

// veldran with a pseudo-terminal on standard output, as at a shell's prompt: its
// status, its standard error and what reached the terminal. False when the system
// gives no pseudo-terminal.
struct TerminalRun {
    int status = -1;
    std::string err;
    std::string shown;
};

bool run_on_a_terminal(const std::vector<std::string>& args, const ScratchDir& dir, TerminalRun& run)
{
    const int controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (controller < 0)
        return false;
    const char* name = grantpt(controller) == 0 && unlockpt(controller) == 0 ? ptsname(controller) : nullptr;
    const int terminal = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (terminal < 0) {
        ::close(controller);
        return false;
    }
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const std::string err_path = dir / "stderr.txt";
    int status;
    {
        StartedProgram program(VELDRAN_PATH, args, dir.path(), nothing, terminal, err_path);
        ::close(terminal);
        ::close(nothing);
        // What the terminal is shown is read as it comes (the program would wait on a
        // full terminal), until the program's end closes the terminal, or 20 seconds.
        char piece[4096];
        pollfd shown{controller, POLLIN, 0};
        while (poll(&shown, 1, 20000) > 0) {
            const ssize_t n = ::read(controller, piece, sizeof piece);
            if (n <= 0)
                break;
            run.shown.append(piece, static_cast<std::size_t>(n));
        }
        status = program.wait_status();
    }
    ::close(controller);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = read_file(err_path);
    fs::remove(err_path);
    return true;
}

struct TerminalCase {
    const char* name;
    std::vector<std::string> args;
    bool refused; // else done, OUT.001 a PNG picture when it is named
};

class VeldranPngOnATerminal : public ::testing::TestWithParam<TerminalCase> {};

// A PNG picture is binary: with a terminal on standard output, OUTBASE "-" is refused
// before anything is opened or written, as compressors refuse a terminal. Pictures
// into files, and UTF-8 text on the terminal, are still made.
TEST_P(VeldranPngOnATerminal, NoPictureReachesTheTerminal)
{
    ScratchDir dir;
    write_file(dir / "in.ans", "\x1b[1;33mHi\r\n");
    write_file(dir / "in.bin", image_bytes(sample_screens()[2]));
    TerminalRun run;
    if (!run_on_a_terminal(GetParam().args, dir, run))
        GTEST_SKIP() << "no pseudo-terminal available";
    if (GetParam().refused) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "VELDRAN writes no PNG picture to a terminal: 'veldran -T -P --png art.ans - > art.png',"
                           " or an OUTBASE that names the files\n");
        EXPECT_EQ(run.shown, "");
    } else {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.shown.find("\x89PNG"), std::string::npos);
    }
    const bool named = GetParam().args.back() == "OUT";
    if (!GetParam().refused && !named) {
        EXPECT_NE(run.shown.find("Hi"), std::string::npos) << run.shown;
    }
    EXPECT_EQ(file_exists(dir / "OUT.001"), named);
    if (named) {
        EXPECT_EQ(read_file(dir / "OUT.001").rfind("\x89PNG\r\n\x1a\n", 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranPngOnATerminal,
    ::testing::Values(TerminalCase{"text_to_standard_output", {"-T", "--png", "in.ans", "-"}, true},
                      TerminalCase{"image_pages_to_standard_output", {"-B", "-P", "--png", "in.bin", "-"}, true},
                      TerminalCase{"refused_before_the_input_is_opened",
                                   {"--png", "-T", "-P", "--art", "missing.ans", "-"}, true},
                      TerminalCase{"text_into_a_file", {"-T", "--png", "in.ans", "OUT"}, false},
                      TerminalCase{"screens_into_files", {"-B", "--png", "in.bin", "OUT"}, false},
                      TerminalCase{"utf8_text_to_the_terminal", {"-T", "--utf8", "in.ans", "-"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
