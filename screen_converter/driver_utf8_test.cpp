// veldran --utf8 run for real: each output read back cell by cell (testing/
// utf8_text_reader.h) equals the screen, for screen images and for ANSI text, with
// blink or with iCE colours (asked for, or set by a SAUCE record); and the picture
// on a terminal takes the same colours.
#include "screen_converter/testing/corpus_files.h"
#include "screen_converter/testing/driver_test_screens.h"
#include "screen_converter/testing/run_veldran.h"
#include "screen_converter/testing/utf8_text_reader.h"

#include "screen_converter/terminal_view.h"

#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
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

// "" when the text shows rows 1 to 23 of the screen exactly, and stops each line
// at its last cell that shows something and the text at its last such row.
std::string utf8_difference(const dos::ScreenImage& screen, const std::string& text, bool ice)
{
    const ShownText shown = read_utf8_text(text);
    if (!shown.fault.empty())
        return shown.fault;
    if (shown.lines.size() > 23)
        return "more than 23 lines";
    if (!shown.lines.empty() && shown.lines.back().empty())
        return "the text ends with an empty line";
    for (std::size_t r = 0; r < 23; ++r) {
        const std::vector<ShownCell> none;
        const std::vector<ShownCell>& line = r < shown.lines.size() ? shown.lines[r] : none;
        const std::string row = utf8_line_difference(&screen[r * 160], line, ice, "row " + std::to_string(r + 1));
        if (!row.empty())
            return row;
    }
    return {};
}

dos::ScreenImage random_screen(unsigned seed)
{
    std::mt19937 random(seed);
    dos::ScreenImage image = screen_with_text(1, 1, "");
    const int rows = 1 + static_cast<int>(random() % 25);
    for (int i = 0; i < rows * 80; ++i) {
        if (random() % 4 == 0)
            continue; // a space in 07h: lines that end in blank cells
        image[i * 2] = static_cast<std::uint8_t>(random());
        image[i * 2 + 1] = static_cast<std::uint8_t>(random());
    }
    return image;
}

std::string with_ice_flag(const std::string& record_of_the_drawing)
{
    std::string record = record_of_the_drawing;
    record[105] = 0x01;
    return record;
}

// A 128-byte record without comments (its byte 104), iCE flag clear (byte 105).
std::string sauce_record()
{
    std::string record = "SAUCE00" "Title of the drawing" + std::string(101, ' ');
    record[104] = 0;
    return record;
}

// The screens hold every byte and every attribute (a cell's 0Ah is a glyph; NULs,
// glyphs in their background colour, the top bit).
TEST(VeldranUtf8, ScreenImagesReadBackCellByCell)
{
    std::vector<dos::ScreenImage> screens;
    for (unsigned seed = 1; seed <= 12; ++seed)
        screens.push_back(random_screen(seed));
    dos::ScreenImage every_byte = screen_with_text(1, 1, "");
    for (int i = 0; i < 256; ++i) {
        every_byte[i * 2] = static_cast<std::uint8_t>(i);
        every_byte[i * 2 + 1] = static_cast<std::uint8_t>(255 - i);
        every_byte[(400 + i) * 2] = static_cast<std::uint8_t>(i);
        every_byte[(400 + i) * 2 + 1] = 0x07;
    }
    screens.push_back(every_byte);
    screens.push_back(screen_with_text(1, 1, ""));                  // nothing: an empty file
    screens.push_back(screen_with_text(24, 1, "only below row 23")); // nothing either
    screens.push_back(screen_with_text(12, 70, "   ", 0x8F));        // bright black with iCE
    std::string input;
    for (const dos::ScreenImage& screen : screens)
        input += image_bytes(screen);
    struct Run {
        std::vector<std::string> options;
        std::string tail;
        bool ice;
    };
    for (const Run& run : {Run{{}, "", false}, Run{{"--ice"}, "", true},
                           Run{{}, "\x1a" + with_ice_flag(sauce_record()), true},
                           Run{{}, sauce_record(), false}, Run{{"-V"}, "", false}}) {
        SCOPED_TRACE(run.tail.empty() ? "no record" : "a record");
        ScratchDir dir;
        write_file(dir / "in.bin", input + run.tail);
        std::vector<std::string> args = {"-B", "--utf8", "in.bin", "OUT"};
        args.insert(args.end(), run.options.begin(), run.options.end());
        const RunResult r = veldran(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "") << "UTF-8 text is no input for the console";
        for (std::size_t n = 0; n < screens.size(); ++n) {
            const std::string name = "OUT.0" + std::string(n + 1 < 10 ? "0" : "") + std::to_string(n + 1);
            SCOPED_TRACE(name);
            EXPECT_EQ(utf8_difference(screens[n], read_file(dir / name), run.ice), "");
        }
        EXPECT_EQ(read_file(dir / "OUT.014"), "");
        EXPECT_EQ(read_file(dir / "OUT.015"), "");
        EXPECT_FALSE(file_exists(dir / ("OUT.0" + std::to_string(screens.size() + 1))));
    }
}

// The colours are written as the terminal view writes them: the top bit as blink,
// or as a bright background.
TEST(VeldranUtf8, ColoursAsTheTerminalViewWritesThem)
{
    ScratchDir dir;
    write_file(dir / "in.ans", "\x1b[1;33;44mA\x1b[0;5;41mB\x1b[0mC   \r\n\r\n\x1b[46m ");
    ASSERT_EQ(veldran({"-T", "--utf8", "in.ans", "BLINK"}, dir).status, 0);
    ASSERT_EQ(veldran({"-T", "--utf8", "--ice", "in.ans", "ICE"}, dir).status, 0);
    EXPECT_EQ(read_file(dir / "BLINK.001"),
              "\x1b[0;93;44mA\x1b[0;37;41;5mB\x1b[0;37;40mC\x1b[0m\n\n\x1b[0;37;46m \x1b[0m\n");
    EXPECT_EQ(read_file(dir / "ICE.001"),
              "\x1b[0;93;44mA\x1b[0;37;101mB\x1b[0;37;40mC\x1b[0m\n\n\x1b[0;37;46m \x1b[0m\n");
}

// Real drawings played, and real screen images: the text shows the screen. A
// drawing whose SAUCE record sets the iCE flag is written with bright backgrounds.
// Only a file of whole 4000-byte screens is judged here (an image of 80 columns and
// another height is -P's); the others are named.
TEST(VeldranUtf8Corpus, RealScreensReadBackCellByCell)
{
    const std::vector<fs::path> drawings = corpus_files("ans");
    const std::vector<fs::path> images = corpus_files("bin");
    if (drawings.empty() && images.empty())
        GTEST_SKIP() << "no corpus at " << SUITE_CORPUS_DIR;
    testing_support::Unjudged unjudged;
    for (const fs::path& file : drawings) {
        SCOPED_TRACE(file.string());
        const std::string input = read_file(file.string());
        const std::size_t tail = sauce_tail_start(input);
        const bool ice = tail != std::string::npos && (input[input.size() - 128 + 105] & 1) != 0;
        const dos::ScreenImage screen = played(input.substr(0, std::min(input.find('\x1a'), tail)));
        ScratchDir dir;
        const RunResult r = veldran({"-T", "--utf8", file.string(), "OUT"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(utf8_difference(screen, read_file(dir / "OUT.001"), ice), "");
    }
    for (const fs::path& file : images) {
        SCOPED_TRACE(file.string());
        const std::string input = read_file(file.string());
        std::string why_not;
        if (whole_screens_end(input, why_not) == std::string::npos) {
            unjudged.add(file, why_not);
            continue;
        }
        ScratchDir dir;
        const RunResult r = veldran({"-B", "--utf8", file.string(), "OUT"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        for (std::size_t n = 0; n < input.size() / 4000 && n < 5; ++n) {
            dos::ScreenImage screen;
            std::copy(input.begin() + n * 4000, input.begin() + (n + 1) * 4000, screen.begin());
            const std::string name = "OUT.00" + std::to_string(n + 1);
            EXPECT_EQ(utf8_difference(screen, read_file(dir / name), false), "") << name;
        }
    }
    if (unjudged.none_judged(drawings.size() + images.size()))
        GTEST_SKIP() << unjudged.text();
    unjudged.tell();
}

struct Captured final : veldran::TerminalOutput {
    void write(const char* bytes, std::size_t count) override { text.append(bytes, count); }
    std::string text;
};

// The picture on a terminal takes the iCE rule too: the top bit a bright background.
TEST(TerminalView, IceColoursDrawTheTopBitAsABrightBackground)
{
    const dos::ScreenImage screen = screen_with_text(1, 1, "x", 0xCE);
    Captured blink, ice;
    veldran::TerminalView blink_view(blink);
    veldran::TerminalView ice_view(ice);
    ice_view.use_ice_colours(true);
    blink_view.show(screen);
    ice_view.show(screen);
    EXPECT_NE(blink.text.find("\x1b[0;93;41;5mx"), std::string::npos);
    EXPECT_NE(ice.text.find("\x1b[0;93;101mx"), std::string::npos);
    EXPECT_EQ(ice.text.find(";5m"), std::string::npos);
}

} // namespace
