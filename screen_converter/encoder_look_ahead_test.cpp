// The look-ahead on long runs: the exact streams of the screens where every space of
// a screen-long run looks to the same distant cell, and the remembered answer checked
// against a fresh search at every cell of run-heavy screens.
#include "screen_converter/encoder_look_ahead.h"
#include "screen_converter/screen_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using veldran::horizontal_scan;
using veldran::LookAheadResult;
using veldran::ScanOrder;
using veldran::ScreenImage;
using veldran::vertical_scan;

constexpr std::uint8_t block = 0xDB;

void put(ScreenImage& image, int row, int column, std::uint8_t character, std::uint8_t attribute)
{
    const std::size_t at = static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2;
    image[at] = character;
    image[at + 1] = attribute;
}

// Blue spaces everywhere, a letter in `first` at row 1 column 1 and a letter on
// green at the row and column given: after a bright or blinking letter, no rule but
// the look-ahead takes a blue space, and every one of them finds the green letter.
ScreenImage run_of_spaces(std::uint8_t first, int last_row, int last_column)
{
    ScreenImage image{};
    for (std::size_t i = 0; i < image.size(); i += 2) {
        image[i] = ' ';
        image[i + 1] = 0x10;
    }
    put(image, 1, 1, 'A', first);
    put(image, last_row, last_column, 'Z', 0x20);
    return image;
}

// The run crossed by blocks that render like its spaces and by blank cells, and
// broken by letters, each followed by a bright or blinking one, after which it
// resumes looking for another letter; a row of red blocks.
ScreenImage runs_broken_and_resumed()
{
    ScreenImage image = run_of_spaces(0x1E, 23, 79);
    for (int cell = 3; cell < 23 * 80; cell += 7)
        put(image, cell / 80 + 1, cell % 80 + 1, block, cell % 2 ? 0x01 : 0x21);
    for (int cell = 5; cell < 23 * 80; cell += 11)
        put(image, cell / 80 + 1, cell % 80 + 1, ' ', 0x07);
    put(image, 6, 40, 'x', 0x14);
    put(image, 6, 41, '*', 0x9C);
    put(image, 12, 1, 'x', 0x30);
    put(image, 12, 2, '*', 0x9C);
    put(image, 18, 80, 'x', 0x14);
    put(image, 19, 1, 'C', 0x8F);
    for (int column = 1; column <= 80; ++column)
        put(image, 20, column, block, 0x04);
    put(image, 20, 1, 'B', 0x1F);
    return image;
}

class CollectingSink final : public veldran::ScreenSink {
public:
    int take(const std::uint8_t* bytes, std::size_t count) override
    {
        stream.append(reinterpret_cast<const char*>(bytes), count);
        return 0;
    }
    std::string stream;
};

std::string read_stream(const std::string& name)
{
    std::ifstream in(std::string(LOOK_AHEAD_STREAMS_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "missing " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The expected streams are files beside the tests, as the encoder wrote them when
// each space of a run still searched the whole run again.
TEST(LookAhead, LongRunsKeepTheirExactStreams)
{
    const struct {
        const char* name;
        ScreenImage image;
    } screens[] = {
        {"bright_cell_then_run", run_of_spaces(0x1F, 23, 79)},
        {"blinking_cell_then_run", run_of_spaces(0x8F, 23, 79)},
        {"run_to_the_last_cell", run_of_spaces(0x8F, 23, 80)},
        {"runs_broken_and_resumed", runs_broken_and_resumed()},
    };
    for (const auto& screen : screens) {
        for (const bool vertical : {false, true}) {
            const std::string name =
                std::string(screen.name) + (vertical ? ".vertical" : ".horizontal");
            CollectingSink sink;
            ASSERT_EQ(veldran::encode_screen(screen.image, vertical ? vertical_scan : horizontal_scan,
                                             sink),
                      0);
            EXPECT_TRUE(sink.stream == read_stream(name)) << name;
        }
    }
}

// A small generator of our own, so that a seed gives the same screens everywhere.
class Draws {
public:
    explicit Draws(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
    std::uint32_t below(std::uint32_t n)
    {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % n;
    }

private:
    std::uint32_t state_;
};

// Runs of a few cells that render alike or nearly so: blue spaces with and without
// bright and blink, blocks in blue or over blue, blank cells, letters, red blocks.
ScreenImage run_heavy_screen(Draws& draws)
{
    const std::uint8_t cells[][2] = {
        {' ', 0x10}, {' ', 0x18}, {' ', 0x90}, {block, 0x01}, {block, 0x21}, {block, 0x11},
        {' ', 0x07}, {0, 0x00},   {'x', 0x30}, {block, 0x04}, {' ', 0x40},   {block, 0x84},
        {'A', 0x1F}, {'B', 0x8F},
    };
    ScreenImage image{};
    std::size_t at = 0;
    while (at < image.size()) {
        const auto& cell = cells[draws.below(sizeof cells / sizeof cells[0])];
        for (std::uint32_t n = 1 + draws.below(draws.below(2) ? 4 : 300); n > 0 && at < image.size();
             --n, at += 2) {
            image[at] = cell[0];
            image[at + 1] = cell[1];
        }
    }
    return image;
}

TEST(LookAhead, RememberedAnswerIsTheSearchFromEachCell)
{
    for (const ScanOrder& order : {horizontal_scan, vertical_scan}) {
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            Draws draws(seed);
            const ScreenImage image = run_heavy_screen(draws);
            veldran::LookAhead look(image, order);
            for (int index = 0, position = 0; index != veldran::scan_ended;
                 index = veldran::next_scan_index(index, order), ++position) {
                const veldran::Cell cell = veldran::normalised_cell(image, index);
                if (!veldran::cell_is_visible(cell)
                    || (cell.character != ' ' && cell.character != block))
                    continue;
                int steps = 0;
                const LookAheadResult searched = veldran::search_ahead(
                    image, order, index, cell.character, cell.attribute, steps);
                const LookAheadResult remembered =
                    look.from(index, position, cell.character, cell.attribute);
                ASSERT_EQ(remembered.found, searched.found) << "seed " << seed << " cell " << index;
                if (searched.found) {
                    ASSERT_EQ(remembered.character, searched.character) << "seed " << seed << " cell " << index;
                    ASSERT_EQ(remembered.attribute, searched.attribute) << "seed " << seed << " cell " << index;
                }
            }
        }
    }
}

} // namespace
