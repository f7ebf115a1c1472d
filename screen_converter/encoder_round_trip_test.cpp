// The encoder and the emulated console proven against each other: every screen,
// encoded and played on a fresh console, looks as it did.
#include "dos_runtime/ansi_console.h"
#include "screen_converter/testing/corpus_files.h"
#include "screen_converter/testing/encoder_round_trip.h"
#include "screen_converter/testing/encoder_viewer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using veldran::CellLook;
using veldran::look_of;
using veldran::ScanOrder;
using veldran::ScreenImage;

constexpr std::uint8_t space = 0x20;
constexpr std::uint8_t block = 0xDB;

TEST(Viewer, SeesCellsAsTheConsoleShowsThem)
{
    using Kind = CellLook::Kind;
    struct Row {
        std::uint8_t character;
        std::uint8_t attribute;
        CellLook look;
    };
    const Row rows[] = {
        {'A', 0x00, {Kind::blank, 0, 0}},
        {' ', 0x0F, {Kind::blank, 0, 0}},
        {' ', 0x8F, {Kind::blank, 0, 0}},
        {'\x1b', 0x4F, {Kind::blank, 0, 0}},  // drawn by nobody
        {'\x09', 0x1F, {Kind::blank, 0, 0}},
        {'A', 0x80, {Kind::blank, 0, 0}},     // black on black: a space on black
        {' ', 0x9C, {Kind::solid, 0, 1}},     // a space shows only its background
        {'\0', 0x4F, {Kind::solid, 0, 4}},
        {'A', 0x44, {Kind::solid, 0, 4}},     // own background: a space
        {'\x09', 0x33, {Kind::solid, 0, 3}},  // a space before it is a TAB
        {block, 0x1C, {Kind::solid, 0, 0x0C}}, // a block shows its bright foreground
        {block, 0x70, {Kind::blank, 0, 0}},   // a black block
        {block, 0x78, {Kind::solid, 0, 0x08}},
        {block, 0x9C, {Kind::glyph, block, 0x9C}}, // a blinking block shows all
        {'A', 0x49, {Kind::glyph, 'A', 0x49}},
        {'A', 0x1A, {Kind::glyph, 'A', 0x1A}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.character) << " in " << int(row.attribute));
        EXPECT_EQ(look_of(row.character, row.attribute), row.look);
    }
    // The same look from different cells: a red space, a red block, a letter on red
    // in red.
    EXPECT_EQ(look_of(' ', 0x4E), look_of(block, 0x04));
    EXPECT_EQ(look_of('Z', 0x44), look_of(block, 0x14));
}

// With iCE colours the top bit is the background's bright half.
TEST(Viewer, SeesIceColours)
{
    using Kind = CellLook::Kind;
    struct Row {
        std::uint8_t character;
        std::uint8_t attribute;
        CellLook look;
    };
    const Row rows[] = {
        {' ', 0x8F, {Kind::solid, 0, 8}},       // a space on dark grey
        {' ', 0x9C, {Kind::solid, 0, 9}},
        {'A', 0x88, {Kind::solid, 0, 8}},       // own background: a space
        {'A', 0x80, {Kind::glyph, 'A', 0x80}},  // black on dark grey
        {'A', 0x91, {Kind::glyph, 'A', 0x91}},  // blue on light blue
        {block, 0x9C, {Kind::solid, 0, 0x0C}},  // no blink: a block shows its foreground
        {block, 0xF0, {Kind::blank, 0, 0}},
        {' ', 0x0F, {Kind::blank, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.character) << " in " << int(row.attribute));
        EXPECT_EQ(look_of(row.character, row.attribute, true), row.look);
    }
    EXPECT_EQ(look_of(' ', 0xC0, true), look_of(block, 0x0C, true));
    EXPECT_FALSE(look_of(' ', 0xC0, true) == look_of(' ', 0x40, true));
}

TEST(Viewer, RowsBelow23MustBeBlankOnThePlayedScreen)
{
    ScreenImage original{};
    ScreenImage played{};
    original[3680] = 'A'; // row 24 of the original is never encoded
    original[3681] = 0x07;
    EXPECT_EQ(veldran::first_visible_difference(original, played), -1);
    played[3998] = 'B';
    played[3999] = 0x07;
    EXPECT_EQ(veldran::first_visible_difference(original, played), 3998);
    played = original;
    EXPECT_EQ(veldran::first_visible_difference(original, played), 3680);
}

// ---- screen generators, each seeded ----

// The draws are our own (splitmix64, then plain arithmetic), not a standard library's
// distributions, whose numbers differ between libraries: a seed in a failure message
// gives the same screens everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

int uniform(Random& random, int low, int high)
{
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<int>(random.next() % span);
}

bool chance(Random& random, double p)
{
    return static_cast<double>(random.next() >> 11) * 0x1.0p-53 < p;
}

// Text here and there on black, as a plain text screen has it.
ScreenImage sparse_text(Random& random)
{
    ScreenImage image{};
    const double density = uniform(random, 1, 20) / 100.0;
    for (int i = 0; i < 4000; i += 2) {
        if (!chance(random, density))
            continue;
        image[i] = static_cast<std::uint8_t>(uniform(random, 33, 126));
        image[i + 1] = static_cast<std::uint8_t>(uniform(random, 1, 15));
    }
    return image;
}

// Every cell a printable glyph in any attribute.
ScreenImage dense_attributes(Random& random)
{
    ScreenImage image{};
    for (int i = 0; i < 4000; i += 2) {
        image[i] = static_cast<std::uint8_t>(uniform(random, 32, 126));
        image[i + 1] = static_cast<std::uint8_t>(uniform(random, 0, 255));
    }
    return image;
}

// A few attributes and mostly spaces and full blocks, in runs, the way block art
// is drawn: what the rendering rules and the look-ahead are made for.
ScreenImage blocks_and_spaces(Random& random)
{
    std::vector<std::uint8_t> palette(uniform(random, 2, 4));
    for (std::uint8_t& attribute : palette)
        attribute = static_cast<std::uint8_t>(uniform(random, 0, 255) & (chance(random, 0.7) ? 0x77 : 0xFF));
    const std::uint8_t glyphs[] = {space, space, space, block, block, block, 0xDC, 0xDF, 0xB1, 0, 'o'};
    ScreenImage image{};
    std::uint8_t character = space;
    std::uint8_t attribute = palette[0];
    for (int i = 0; i < 4000; i += 2) {
        if (!chance(random, 0.55)) {
            character = glyphs[uniform(random, 0, std::size(glyphs) - 1)];
            attribute = palette[uniform(random, 0, static_cast<int>(palette.size()) - 1)];
        }
        image[i] = character;
        image[i + 1] = attribute;
    }
    return image;
}

// Blink and bright over a few base colours.
ScreenImage blink_and_bright(Random& random)
{
    const std::uint8_t glyphs[] = {space, block, 'A', 0xB0, 0xB2, 0xDB, 0xFE, 0};
    std::uint8_t bases[3];
    for (std::uint8_t& base : bases)
        base = static_cast<std::uint8_t>(uniform(random, 0, 0x7F) & 0x77);
    ScreenImage image{};
    for (int i = 0; i < 4000; i += 2) {
        image[i] = glyphs[uniform(random, 0, std::size(glyphs) - 1)];
        image[i + 1] = static_cast<std::uint8_t>(bases[uniform(random, 0, 2)]
                                                 | (chance(random, 0.4) ? 0x08 : 0)
                                                 | (chance(random, 0.4) ? 0x80 : 0));
    }
    return image;
}

// Any byte anywhere, control characters included.
ScreenImage any_bytes(Random& random)
{
    ScreenImage image{};
    for (std::uint8_t& byte : image)
        byte = static_cast<std::uint8_t>(uniform(random, 0, 255));
    return image;
}

// Few visible cells far apart, so that the cursor travels in every direction.
ScreenImage scattered_cells(Random& random)
{
    ScreenImage image{};
    const int cells = uniform(random, 1, 40);
    for (int n = 0; n < cells; ++n) {
        const int i = uniform(random, 0, 1999) * 2;
        image[i] = static_cast<std::uint8_t>(chance(random, 0.3) ? block : uniform(random, 32, 126));
        image[i + 1] = static_cast<std::uint8_t>(uniform(random, 1, 255));
    }
    return image;
}

struct Generator {
    const char* name;
    ScreenImage (*make)(Random&);
};

constexpr Generator generators[] = {
    {"sparse text", sparse_text},
    {"dense attributes", dense_attributes},
    {"blocks and spaces", blocks_and_spaces},
    {"blink and bright", blink_and_bright},
    {"any bytes", any_bytes},
    {"scattered cells", scattered_cells},
};

constexpr int screens_per_generator_and_order = 1500;

// Clears cells one at a time while the screen still fails, so that a counterexample
// is reported with as few cells as it needs.
ScreenImage shrunk(ScreenImage image, const ScanOrder& order, bool ice_colours)
{
    for (int i = 0; i < 3680; i += 2) {
        if (image[i] == 0 && image[i + 1] == 0)
            continue;
        ScreenImage smaller = image;
        smaller[i] = smaller[i + 1] = 0;
        if (!veldran::round_trip(smaller, order, ice_colours).holds())
            image = smaller;
    }
    return image;
}

std::string described(const ScreenImage& image, const veldran::RoundTrip& trip)
{
    std::ostringstream text;
    text << "status " << trip.status << ", first difference at index " << trip.difference
         << ", final attribute " << int(trip.final_attribute) << ", chunks " << trip.chunks
         << " (largest " << trip.largest_chunk << ", smallest inner " << trip.smallest_inner_chunk
         << "), cells:";
    for (int i = 0; i < 3680; i += 2)
        if (image[i] != 0 || image[i + 1] != 0)
            text << " (row " << i / 160 + 1 << " col " << i % 160 / 2 + 1 << ": " << int(image[i])
                 << " in " << std::hex << int(image[i + 1]) << std::dec << ")";
    return text.str();
}

void expect_round_trip(const ScreenImage& image, const ScanOrder& order, const std::string& what,
                       bool ice_colours = false)
{
    const veldran::RoundTrip trip = veldran::round_trip(image, order, ice_colours);
    if (trip.holds())
        return;
    const ScreenImage smallest = shrunk(image, order, ice_colours);
    ADD_FAILURE() << what << (ice_colours ? ", iCE colours" : "") << ": "
                  << described(smallest, veldran::round_trip(smallest, order, ice_colours));
}

void expect_generated_screens_hold(bool ice_colours)
{
    const ScanOrder orders[] = {veldran::horizontal_scan, veldran::vertical_scan};
    int tested = 0;
    int failed = 0;
    for (std::size_t g = 0; g < std::size(generators); ++g) {
        const Generator& generator = generators[g];
        for (int o = 0; o < 2; ++o) {
            const unsigned seed = static_cast<unsigned>(1 + 2 * g + o + (ice_colours ? 100 : 0));
            Random random(seed);
            for (int n = 0; n < screens_per_generator_and_order && failed < 5; ++n) {
                const ScreenImage image = generator.make(random);
                ++tested;
                if (veldran::round_trip(image, orders[o], ice_colours).holds())
                    continue;
                ++failed;
                expect_round_trip(image, orders[o],
                                  std::string(generator.name) + (o ? ", vertical" : ", horizontal")
                                      + ", seed " + std::to_string(seed) + ", screen " + std::to_string(n),
                                  ice_colours);
            }
        }
    }
    testing::Test::RecordProperty(ice_colours ? "screens with iCE colours" : "screens", tested);
    EXPECT_EQ(failed, 0) << "of " << tested << " screens";
}

TEST(RoundTrip, EveryGeneratedScreenLooksTheSameOnTheConsole)
{
    expect_generated_screens_hold(false);
}

// Encoded for iCE colours, every screen looks the same where the top bit shows as
// the background's bright half.
TEST(RoundTrip, EveryGeneratedScreenLooksTheSameWithIceColours)
{
    expect_generated_screens_hold(true);
}

// ---- real screens ----

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every screen of each file of screen images (*.bin in any case, whole 4000-byte
// screens; the others are named) and the screen each ANSI file (*.ans) leaves.
TEST(RoundTrip, RealScreensLookTheSameOnTheConsole)
{
    const std::vector<std::filesystem::path> files = testing_support::corpus_files(SUITE_CORPUS_DIR);
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << SUITE_CORPUS_DIR;
    testing_support::Unjudged unjudged;
    int screens = 0;
    for (const std::filesystem::path& path : files) {
        std::vector<ScreenImage> images;
        const std::vector<std::uint8_t> bytes = file_bytes(path);
        if (testing_support::has_extension(path, ".bin")) {
            std::string why_not;
            const std::size_t end =
                veldran::driver_testing::whole_screens_end(std::string(bytes.begin(), bytes.end()), why_not);
            if (end == std::string::npos) {
                unjudged.add(path, why_not);
                continue;
            }
            for (std::size_t at = 0; at < end; at += ScreenImage{}.size()) {
                ScreenImage image{};
                std::copy_n(bytes.begin() + static_cast<long>(at), image.size(), image.begin());
                images.push_back(image);
            }
        } else if (testing_support::has_extension(path, ".ans")) {
            // The screen that the ANSI file leaves, as the program's -T mode takes it.
            dos::AnsiConsole console;
            console.write(bytes.data(), bytes.size());
            images.push_back(console.screen());
        } else {
            continue;
        }
        for (std::size_t n = 0; n < images.size(); ++n) {
            const std::string where = path.string() + (images.size() > 1 ? " screen " + std::to_string(n + 1) : "");
            for (const ScanOrder& order : {veldran::horizontal_scan, veldran::vertical_scan}) {
                ++screens;
                expect_round_trip(images[n], order, where);
                expect_round_trip(images[n], order, where, true);
            }
        }
    }
    if (screens == 0)
        GTEST_SKIP() << (unjudged.empty() ? "no screen image or ANSI file under " SUITE_CORPUS_DIR : unjudged.text());
    unjudged.tell();
}

} // namespace
