// veldran -B -P run for real: one screen image of 80 columns and any height, paged
// as the pages of ANSI text are, from a file and through a pipe; images that are
// not whole rows, or whose SAUCE record gives another width, refused before anything
// is written; and the corpus's screen images.
#include "screen_converter/testing/corpus_files.h"
#include "screen_converter/testing/kept_rows_model.h"
#include "screen_converter/testing/page_checks.h"

#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <filesystem>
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

namespace fs = std::filesystem;

// From a file in the folder, or with stdin_bytes through a pipe (/dev/stdin).
RunResult veldran(std::vector<std::string> args, const ScratchDir& dir, const std::string* stdin_bytes = nullptr)
{
    testing_support::RunOptions options;
    options.working_dir = dir.path();
    if (stdin_bytes) {
        options.stdin_bytes = *stdin_bytes;
        for (std::string& arg : args)
            if (arg == "in.bin")
                arg = "/dev/stdin";
    }
    return run_program(VELDRAN_PATH, args, options);
}

// Rows of 160 bytes. A row that draws holds its number in a colour of its own, a
// block and a coloured space; the last four rows of every 23 draw nothing, so that
// pages end in gaps. `blank_at_end` more rows that draw nothing end the image.
std::string image_rows(int rows, int blank_at_end = 0)
{
    std::string image;
    for (int r = 1; r <= rows + blank_at_end; ++r) {
        std::string row;
        for (int c = 0; c < 80; ++c)
            row += std::string(" \x07", 2);
        if (r <= rows && (r == rows || (r % 23 != 0 && r % 23 < 20))) {
            const std::string text = "row " + std::to_string(r) + " \xdb";
            for (std::size_t i = 0; i < text.size(); ++i) {
                row[(r % 50 + i) * 2] = text[i];
                row[(r % 50 + i) * 2 + 1] = static_cast<char>(1 + r % 15 + (r % 8) * 16);
            }
            row[158] = ' ';
            row[159] = static_cast<char>(0x40 | (r % 8));
        }
        image += row;
    }
    return image;
}

// A 128-byte record without comments (byte 104) whose data type (byte 94) is not
// binary text.
std::string sauce_record(int comment_lines = 0)
{
    std::string record = "SAUCE00" "Title of the drawing" + std::string(101, ' ');
    record[104] = static_cast<char>(comment_lines);
    return record;
}

// Binary text (data type 5): the file type (byte 95) is the width in pairs of columns.
std::string binary_text_record(int columns)
{
    std::string record = sauce_record();
    record[94] = 5;
    record[95] = static_cast<char>(columns / 2);
    return record;
}

std::string comment_block(int lines)
{
    std::string block = "COMNT";
    for (int i = 0; i < lines; ++i)
        block += std::string(64, static_cast<char>('a' + i % 26));
    return block;
}

struct ImageCase {
    const char* name;
    std::string image;
    std::string tail; // after the image
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class VeldranImagePages : public ::testing::TestWithParam<ImageCase> {};

// Each page redraws its rows of the image and standard output gets every encoded
// chunk, as -B shows its screens; as UTF-8 text on standard output the pages are the
// image row for row.
TEST_P(VeldranImagePages, EachPageRedrawsItsRowsOfTheImage)
{
    const ImageCase& c = GetParam();
    const std::vector<PictureRow> picture = model_image_picture(c.image);
    const std::string input = c.image + c.tail;
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "through a pipe" : "from a file");
        ScratchDir dir;
        write_file(dir / "in.bin", input);
        const RunResult r = veldran({"-B", "-P", "in.bin", "OUT"}, dir, pipe ? &input : nullptr);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string input_name = pipe ? "/dev/stdin" : "in.bin";
        EXPECT_EQ(r.err, picture.empty() ? "Note: '" + input_name + "' shows nothing; the one page draws nothing.\n"
                                         : "");
        EXPECT_EQ(pages_difference(dir, "OUT", picture), "");
        std::string pages;
        for (std::size_t k = 1; file_exists(dir / numbered("OUT", k)); ++k)
            pages += read_file(dir / numbered("OUT", k));
        EXPECT_EQ(r.out, pages);
        const RunResult text = veldran({"-B", "-P", "--utf8", "in.bin", "-"}, dir, pipe ? &input : nullptr);
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(rows_difference(picture, text.out), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranImagePages,
    ::testing::Values(
        ImageCase{"rows_20", image_rows(20), ""},
        ImageCase{"rows_23", image_rows(23), ""},
        ImageCase{"rows_24", image_rows(24), ""},
        ImageCase{"rows_25_a_whole_screen_is_one_picture_too", image_rows(25), ""},
        ImageCase{"rows_50", image_rows(50), ""},
        ImageCase{"rows_59", image_rows(59), ""},
        ImageCase{"rows_59_ctrl_z_and_an_80_column_record", image_rows(59), "\x1a" + binary_text_record(80)},
        ImageCase{"rows_24_an_80_column_record_alone", image_rows(24), binary_text_record(80)},
        ImageCase{"rows_23_a_record_of_another_data_type", image_rows(23), "\x1a" + sauce_record()},
        ImageCase{"rows_20_a_record_with_comments", image_rows(20), "\x1a" + comment_block(3) + sauce_record(3)},
        // More than one piece is read, and through a pipe the longest tail is held
        // back until the end.
        ImageCase{"rows_1000_the_longest_tail", image_rows(1000), "\x1a" + comment_block(255) + sauce_record(255)},
        ImageCase{"rows_that_draw_nothing_end_no_page", image_rows(30, 40), ""},
        ImageCase{"an_image_that_draws_nothing_is_one_blank_page", image_rows(0, 30), ""},
        ImageCase{"no_rows_is_one_blank_page", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::string input;
    std::string err; // for in.bin; through a pipe it names /dev/stdin
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class VeldranImageRefused : public ::testing::TestWithParam<RefusalCase> {};

// Status 11, the message, and no page: the file of the first page's name, already
// there, is not touched.
TEST_P(VeldranImageRefused, BeforeAnythingIsWritten)
{
    const RefusalCase& c = GetParam();
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "through a pipe" : "from a file");
        ScratchDir dir;
        write_file(dir / "in.bin", c.input);
        write_file(dir / "OUT.001", "a file already there\r\n");
        for (const char* utf8 : {"", "--utf8"}) {
            std::vector<std::string> args = {"-B", "-P", "in.bin", "OUT"};
            if (*utf8)
                args.push_back(utf8);
            const RunResult r = veldran(args, dir, pipe ? &c.input : nullptr);
            EXPECT_EQ(r.status, 11);
            std::string err = c.err;
            if (pipe)
                for (std::size_t at; (at = err.find("in.bin")) != std::string::npos;)
                    err.replace(at, 6, "/dev/stdin");
            EXPECT_EQ(r.err, err);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(read_file(dir / "OUT.001"), "a file already there\r\n");
            EXPECT_FALSE(file_exists(dir / "OUT.002"));
        }
    }
}

std::string wider_than_80(int columns)
{
    return "File 'in.bin' is an image " + std::to_string(columns) +
           " columns wide, as its SAUCE record says; -B reads images 80 columns wide.\n";
}

INSTANTIATE_TEST_SUITE_P(
    Table, VeldranImageRefused,
    ::testing::Values(
        RefusalCase{"a_record_of_202_columns", std::string(202 * 2 * 10, 'x') + "\x1a" + binary_text_record(202),
                    wider_than_80(202)},
        RefusalCase{"a_record_of_160_columns", image_rows(20) + binary_text_record(160), wider_than_80(160)},
        RefusalCase{"a_record_of_40_columns", image_rows(20) + "\x1a" + binary_text_record(40), wider_than_80(40)},
        RefusalCase{"not_whole_rows", image_rows(20) + "xyz",
                    "File 'in.bin' is of improper format.\nNote: 'in.bin' holds 3203 bytes, not a whole"
                    " number of 160-byte rows of 80 columns.\n"},
        RefusalCase{"not_whole_rows_before_a_tail", image_rows(20) + "xyz\x1a" + sauce_record(),
                    "File 'in.bin' is of improper format.\nNote: 'in.bin' holds 3203 bytes (a SAUCE tail"
                    " aside), not a whole number of 160-byte rows of 80 columns.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The width a binary-text SAUCE record at the file's end gives (data type 5, the file
// type in pairs of columns); 0 for none.
int sauce_columns(const std::string& file)
{
    if (sauce_tail_start(file) == std::string::npos)
        return 0;
    const std::string record = file.substr(file.size() - 128);
    return record[94] == 5 ? 2 * static_cast<unsigned char>(record[95]) : 0;
}

// Where the image ends: before a SAUCE tail that starts on a row's end, or before the
// Ctrl-Z in front of it when that is where rows end; otherwise at the file's end.
std::size_t image_end(const std::string& file, std::size_t unit)
{
    const std::size_t tail = sauce_tail_start(file);
    if (tail == std::string::npos)
        return file.size();
    if (tail % unit == 0)
        return tail;
    if (tail > 0 && file[tail - 1] == '\x1a' && (tail - 1) % unit == 0)
        return tail - 1;
    return file.size();
}

// Every real screen image under bin/: an image of 80 columns and whole rows is paged
// (as ANSI files that redraw its rows, and as UTF-8 text that is its rows); one whose
// record gives another width is refused with that width; one of no whole rows is
// of improper format. Without -P, an image of no whole screens gets the note on why.
TEST(VeldranImagePagesCorpus, EveryScreenImage)
{
    const std::vector<fs::path> files = corpus_files("bin");
    if (files.empty())
        GTEST_SKIP() << "no corpus of screen images at " << SUITE_CORPUS_DIR << "/bin";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string input = read_file(file.string());
        const int columns = sauce_columns(input);
        const std::size_t end = image_end(input, 160);
        ScratchDir dir;
        const RunResult r = veldran({"-B", "-P", file.string(), "OUT"}, dir);
        if (columns != 0 && columns != 80) {
            EXPECT_EQ(r.status, 11);
            EXPECT_EQ(r.err, "File '" + file.string() + "' is an image " + std::to_string(columns) +
                                 " columns wide, as its SAUCE record says; -B reads images 80 columns wide.\n");
            EXPECT_FALSE(file_exists(dir / "OUT.001"));
        } else if (end % 160 != 0) {
            EXPECT_EQ(r.status, 11);
            EXPECT_EQ(r.err.rfind("File '" + file.string() + "' is of improper format.\nNote: ", 0), 0u) << r.err;
            EXPECT_FALSE(file_exists(dir / "OUT.001"));
        } else {
            ASSERT_EQ(r.status, 0) << r.err;
            const std::vector<PictureRow> picture = model_image_picture(input.substr(0, end));
            EXPECT_EQ(pages_difference(dir, "OUT", picture), "");
            const RunResult text = veldran({"-B", "-P", "--utf8", file.string(), "-"}, dir);
            ASSERT_EQ(text.status, 0) << text.err;
            const bool ice = sauce_tail_start(input) != std::string::npos && (input[input.size() - 128 + 105] & 1);
            EXPECT_EQ(rows_difference(picture, text.out, ice), "");
        }
        if (image_end(input, 4000) % 4000 != 0) {
            ScratchDir screens;
            const RunResult plain = veldran({"-B", file.string(), "OUT"}, screens);
            EXPECT_EQ(plain.status, 11);
            const std::string note = "File '" + file.string() + "' is of improper format.\nNote: '" +
                                     file.string() + "' holds ";
            EXPECT_EQ(plain.err.rfind(note, 0), 0u) << plain.err;
            if (columns != 0 && columns != 80) {
                EXPECT_NE(plain.err.find(" " + std::to_string(columns) + " columns wide"), std::string::npos)
                    << plain.err;
            } else if (end % 160 == 0) {
                EXPECT_NE(plain.err.find("-P reads it as one image of 80 columns and " +
                                         std::to_string(end / 160) + " rows."),
                          std::string::npos)
                    << plain.err;
            }
        }
    }
}

} // namespace
