// veldran -T -P run for real: the whole picture as pages of 23 rows, held against a
// model of the rows that scroll off (testing/kept_rows_model.h); as UTF-8 text, the
// pages one after another are the picture row for row; the notes that -P and the
// line ends bring; and OUTBASE "-", whose standard output is the files.
#include "screen_converter/testing/corpus_files.h"
#include "screen_converter/testing/kept_rows_model.h"
#include "screen_converter/testing/page_checks.h"
#include "screen_converter/testing/run_veldran.h"

#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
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

namespace fs = std::filesystem;

const std::string preamble = "\x1b[0m\x1b[2J";

std::string lines(int count, const std::string& end = "\r\n")
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "\x1b[" + std::to_string(31 + i % 7) + "mrow " + std::to_string(i) + " \xdb\xb1" + end;
    return text;
}

std::string repeat(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Rows of 80 cells with no line end: each wraps at column 80 onto the next.
std::string wrapped_rows(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        std::string row = "wrapped " + std::to_string(i) + " ";
        row.resize(80, static_cast<char>('a' + i % 26));
        text += row;
    }
    return text;
}

// Each row written on the screen's last row, its 80th column wrapping and scrolling.
std::string last_row_drawing(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "\x1b[25;1H\x1b[1;3" + std::to_string(i % 8) + "mbottom " + std::to_string(i) +
                "\x1b[25;80H#";
    return text;
}

struct PagesCase {
    const char* name;
    std::string text;
    std::size_t pages; // what the model must give too
    bool unix_line_ends = false;
};

void PrintTo(const PagesCase& c, std::ostream* os) { *os << c.name; }

class VeldranPages : public ::testing::TestWithParam<PagesCase> {};

// The console is given the text as it is played, and nothing of the pages: they are
// written while it plays.
TEST_P(VeldranPages, EachPageRedrawsItsRowsOfThePicture)
{
    const PagesCase& c = GetParam();
    const std::vector<PictureRow> picture = model_picture(c.text, c.unix_line_ends);
    ASSERT_EQ(model_page_count(picture), c.pages) << "the model disagrees with the case";
    for (const char* scan : {"", "-V"}) {
        SCOPED_TRACE(scan);
        ScratchDir dir;
        write_file(dir / "in.ans", c.text);
        std::vector<std::string> args = {"-T", "-P", "in.ans", "OUT"};
        if (c.unix_line_ends)
            args.push_back("-U");
        if (*scan)
            args.push_back(scan);
        const RunResult r = veldran(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(pages_difference(dir, "OUT", picture), "");
        std::string played_text = c.text;
        if (c.unix_line_ends) {
            played_text.clear();
            for (const char ch : c.text)
                played_text += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        }
        EXPECT_EQ(r.out, preamble + played_text);
        const bool blank = picture.empty();
        EXPECT_EQ(r.err, blank ? "Note: 'in.ans' shows nothing; the one page draws nothing.\n" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranPages,
    ::testing::Values(
        PagesCase{"rows_23_by_line_feeds", lines(23), 1},
        PagesCase{"rows_24_by_line_feeds", lines(24), 2},
        PagesCase{"rows_46_by_line_feeds", lines(46), 2},
        PagesCase{"rows_47_by_line_feeds", lines(47), 3},
        PagesCase{"rows_47_without_a_last_line_end", lines(46) + "last", 3},
        PagesCase{"rows_23_by_wrapping", wrapped_rows(23), 1},
        PagesCase{"rows_24_by_wrapping", wrapped_rows(24), 2},
        PagesCase{"rows_46_by_wrapping", wrapped_rows(46), 2},
        PagesCase{"rows_47_by_wrapping", wrapped_rows(47), 3},
        PagesCase{"drawn_on_the_last_row", last_row_drawing(60), 4},
        PagesCase{"unix_line_ends_with_u", lines(50, "\n"), 3, true},
        PagesCase{"a_tall_picture", lines(500), 22},
        PagesCase{"nothing_drawn_is_one_blank_page", repeat("\r\n", 100), 1},
        PagesCase{"empty_text_is_one_blank_page", "", 1},
        PagesCase{"blank_pages_inside_the_picture_are_kept", "top\r\n" + repeat("\r\n", 60) + "end", 3},
        PagesCase{"blank_rows_after_the_picture_are_dropped", "top\r\n" + repeat("\r\n", 100), 1},
        PagesCase{"rows_scrolled_in_a_background_colour_draw", "\x1b[44m" + repeat("\r\n", 40), 2},
        PagesCase{"motions_above_the_top_stay_on_the_screen",
                  lines(40) + "\x1b[1;1Hover the top\x1b[30A\x1b[5Cmore", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Every real drawing, paged: each page redraws its rows of the picture, and as UTF-8
// text the pages one after another are the picture.
TEST(VeldranPagesCorpus, EveryDrawingPaged)
{
    const std::vector<fs::path> files = corpus_files("ans");
    if (files.empty())
        GTEST_SKIP() << "no corpus of ANSI files at " << SUITE_CORPUS_DIR << "/ans";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string input = read_file(file.string());
        const std::string shown_part = input.substr(0, std::min(input.find('\x1a'), sauce_tail_start(input)));
        const std::vector<PictureRow> picture = model_picture(shown_part);
        ScratchDir dir;
        const RunResult r = veldran({"-T", "-P", file.string(), "OUT"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(pages_difference(dir, "OUT", picture), "");
        const std::size_t tail = sauce_tail_start(input);
        const bool ice = tail != std::string::npos && (input[input.size() - 128 + 105] & 1) != 0;
        const RunResult text = veldran({"-T", "-P", "--utf8", file.string(), "-"}, dir);
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(rows_difference(picture, text.out, ice), "") << "as UTF-8 text";
    }
}

struct GapCase {
    const char* name;
    std::string text;
    std::size_t rows; // of the picture, as the model must find them too
};

void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

class VeldranPagesAsText : public ::testing::TestWithParam<GapCase> {};

// Rows that show nothing at the end of a page stay in its text as empty lines, so a
// gap across a page end keeps its height: every page but the last has 23 lines, the
// last ends at its last row that shows something, and the pages on standard output,
// one after another, are the picture.
TEST_P(VeldranPagesAsText, ThePagesOneAfterAnotherAreThePicture)
{
    const GapCase& c = GetParam();
    const std::vector<PictureRow> picture = model_picture(c.text);
    ASSERT_EQ(picture.size(), c.rows) << "the model disagrees with the case";
    ScratchDir dir;
    write_file(dir / "in.ans", c.text);
    const RunResult stream = veldran({"-T", "-P", "--utf8", "in.ans", "-"}, dir);
    ASSERT_EQ(stream.status, 0) << stream.err;
    EXPECT_EQ(rows_difference(picture, stream.out), "");
    const RunResult files = veldran({"-T", "-P", "--utf8", "in.ans", "OUT"}, dir);
    ASSERT_EQ(files.status, 0) << files.err;
    const std::size_t pages = model_page_count(picture);
    std::string pages_text;
    for (std::size_t k = 1; k <= pages; ++k) {
        const std::string page = read_file(dir / numbered("OUT", k));
        EXPECT_EQ(line_count(page), k < pages ? 23 : picture.size() - 23 * (pages - 1)) << k;
        pages_text += page;
    }
    EXPECT_FALSE(file_exists(dir / numbered("OUT", pages + 1)));
    EXPECT_EQ(pages_text, stream.out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranPagesAsText,
    ::testing::Values(
        GapCase{"top_29_empty_lines_bottom", "TOP\r\n" + repeat("\r\n", 29) + "BOTTOM", 31},
        GapCase{"a_gap_up_to_a_page_end", lines(20) + repeat("\r\n", 3) + "after the gap", 24},
        GapCase{"one_row_short_of_a_page_end", lines(22) + "\r\n" + "after the gap", 24},
        GapCase{"a_gap_after_a_full_page", lines(23) + repeat("\r\n", 10) + "after the gap", 34},
        GapCase{"a_gap_over_whole_pages", "top\r\n" + repeat("\r\n", 60) + "end", 62},
        GapCase{"gaps_on_every_page", repeat(lines(5) + repeat("\r\n", 30), 4) + "end", 141},
        GapCase{"a_gap_that_ends_the_picture_is_dropped", lines(30) + repeat("\r\n", 40), 30},
        GapCase{"a_page_ends_the_picture_before_a_gap", lines(46) + repeat("\r\n", 23), 46},
        GapCase{"nothing_drawn", repeat("\r\n", 50), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A screen image of 24 rows: "A" on row 1, row 24 the cells given (character and
// attribute bytes), the rest blank.
std::string image_with_row_24(const std::string& cells)
{
    std::string image;
    for (int row = 1; row <= 24; ++row) {
        std::string bytes = repeat(std::string(" \x07", 2), 80);
        if (row == 1)
            bytes[0] = 'A';
        if (row == 24)
            bytes.replace(0, cells.size(), cells);
        image += bytes;
    }
    return image;
}

struct ShownRowCase {
    const char* name;
    std::vector<std::string> options; // -B or -T and more
    std::string input;
    std::size_t text_rows;     // of the UTF-8 text, one page after another
    std::size_t picture_pages; // PNG pictures
    std::size_t ansi_pages;    // ANSI outputs, which the encoder draws
};

class VeldranPagesShownRows : public ::testing::TestWithParam<ShownRowCase> {};

// The picture ends at its last row that shows something in the outputs: as UTF-8 text
// and pictures, the glyphs of 0Ah, 0Dh and 1Ah that the encoder never draws, and the
// dark grey background of iCE colours, count; as ANSI they do not.
TEST_P(VeldranPagesShownRows, ThePictureEndsAtTheLastRowItsOutputsShow)
{
    const ShownRowCase& c = GetParam();
    ScratchDir dir;
    write_file(dir / "in", c.input);
    const auto run = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args = c.options;
        args.push_back("-P");
        args.insert(args.end(), extra.begin(), extra.end());
        return veldran(args, dir);
    };
    const RunResult text = run({"--utf8", "in", "-"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(line_count(text.out), c.text_rows) << text.out;
    ASSERT_EQ(run({"--png", "in", "PNG"}).status, 0);
    ASSERT_EQ(run({"in", "ANSI"}).status, 0);
    for (const auto& [base, pages] : {std::pair{"PNG", c.picture_pages}, std::pair{"ANSI", c.ansi_pages}}) {
        EXPECT_TRUE(file_exists(dir / numbered(base, pages))) << base;
        EXPECT_FALSE(file_exists(dir / numbered(base, pages + 1))) << base;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranPagesShownRows,
    ::testing::Values(
        ShownRowCase{"glyphs_the_encoder_never_draws", {"-B"}, image_with_row_24("\x0d\x07\x0a\x07\x1a\x07"),
                     24, 2, 1},
        ShownRowCase{"a_dark_grey_background_with_ice_colours", {"-B", "--ice"},
                     image_with_row_24(repeat(std::string(" \x80", 2), 5)), 24, 2, 1},
        ShownRowCase{"blink_on_black_shows_nothing_without_them", {"-B"},
                     image_with_row_24(repeat(std::string(" \x80", 2), 5)), 1, 1, 1},
        ShownRowCase{"text_that_leaves_a_dark_grey_background", {"-T", "--ice"},
                     "A\r\n" + repeat("\r\n", 22) + "\x1b[5m     \x1b[0m", 24, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Without -P the note on rows that scrolled off names -P; text with line feeds and
// not one carriage return, played without -U, brings a note naming -U. The status
// and the output stay as they are.
TEST(VeldranPages, NotesNameTheOptionsThatHelp)
{
    ScratchDir dir;
    write_file(dir / "unix.ans", lines(30, "\n"));
    write_file(dir / "dos.ans", lines(30));
    write_file(dir / "short.ans", lines(10, "\n"));
    write_file(dir / "mixed.ans", lines(3, "\n") + "\r");
    const std::string unix_note = "Note: 'unix.ans' has line feeds and no carriage return (Unix line"
                                  " ends); -U plays each line feed as carriage return and line feed.\n";
    const RunResult unix_plain = veldran({"-T", "unix.ans", "A"}, dir);
    EXPECT_EQ(unix_plain.status, 0);
    // The lines stair to the right and wrap: more rows scroll than there are lines.
    const std::string scrolled = "Note: 'unix.ans' scrolled ";
    EXPECT_EQ(unix_plain.err.substr(0, scrolled.size()), scrolled);
    EXPECT_NE(unix_plain.err.find(" rows off the top of the screen; the output holds rows 1 to 23 of"
                                  " the last screen only (-P keeps them all, as pages).\n" + unix_note),
              std::string::npos) << unix_plain.err;
    const RunResult unix_pages = veldran({"-T", "-P", "unix.ans", "B"}, dir);
    EXPECT_EQ(unix_pages.status, 0);
    EXPECT_EQ(unix_pages.err, unix_note) << "pages keep every row: no note of rows lost";
    for (const std::vector<std::string>& quiet :
         {std::vector<std::string>{"-T", "-U", "short.ans", "C"}, {"-T", "-P", "-U", "unix.ans", "D"},
          {"-T", "mixed.ans", "E"}, {"-T", "-P", "dos.ans", "F"}}) {
        const RunResult r = veldran(quiet, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "") << quiet[quiet.size() - 2];
    }
}

// OUTBASE "-": standard output holds exactly what the files would, one output after
// another, and no file is made.
TEST(VeldranStandardOutput, HoldsTheFilesOneAfterAnother)
{
    std::string screens;
    for (int n = 1; n <= 3; ++n)
        screens += image_bytes(screen_with_text(n, n * 7, "screen " + std::to_string(n), 0x1E + n));
    const std::vector<std::vector<std::string>> runs = {
        {"-B", "in.bin"}, {"-B", "--utf8", "in.bin"}, {"-T", "in.ans"}, {"-T", "--utf8", "in.ans"},
        {"-T", "-P", "in.ans"}, {"-T", "-P", "--utf8", "in.ans", "-V"}, {"-T", "-P", "--ice", "--utf8", "in.ans"}};
    for (const std::vector<std::string>& run : runs) {
        std::string trace;
        for (const std::string& word : run)
            trace += word + " ";
        SCOPED_TRACE(trace);
        ScratchDir dir;
        write_file(dir / "in.bin", screens);
        write_file(dir / "in.ans", lines(60) + "\x1b[5;47mblink");
        std::vector<std::string> to_files = run, to_output = run;
        to_files.push_back("OUT");
        to_output.push_back("-");
        const RunResult files = veldran(to_files, dir);
        ASSERT_EQ(files.status, 0) << files.err;
        std::string expected;
        std::size_t count = 0;
        while (file_exists(dir / numbered("OUT", count + 1)))
            expected += read_file(dir / numbered("OUT", ++count));
        ASSERT_GE(count, 1u);
        ScratchDir other;
        write_file(other / "in.bin", screens);
        write_file(other / "in.ans", lines(60) + "\x1b[5;47mblink");
        const RunResult output = veldran(to_output, other);
        ASSERT_EQ(output.status, 0) << output.err;
        EXPECT_EQ(output.out, expected);
        EXPECT_EQ(output.err, files.err);
        EXPECT_FALSE(file_exists(other / "-.001"));
        EXPECT_FALSE(file_exists(other / "OUT.001"));
    }
}

} // namespace

// A reader of "-" that goes away ends the run quietly, with EPIPE's number.
TEST(VeldranStandardOutput, AReaderThatWentAwayEndsTheRunQuietly)
{
    ScratchDir dir;
    write_file(dir / "in.ans", lines(2000));
    testing_support::RunOptions options = testing_support::stdout_reader_gone_options();
    options.working_dir = dir.path();
    const RunResult r = run_program(VELDRAN_PATH, {"-T", "-P", "--utf8", "in.ans", "-"}, options);
    EXPECT_EQ(r.status, EPIPE);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(file_exists(dir / "-.001"));
}
