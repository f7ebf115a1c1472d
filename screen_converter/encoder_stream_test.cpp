// Screens and the exact streams the encoder must give for them, the scan orders, and
// how the stream reaches the sink.
#include "screen_converter/encoder_cells.h"
#include "screen_converter/screen_encoder.h"
#include "screen_converter/testing/encoder_round_trip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using veldran::horizontal_scan;
using veldran::ScanOrder;
using veldran::ScreenImage;
using veldran::vertical_scan;

// Kept as separate literals so that a following letter is never read as a hex digit.
#define ESC "\x1b"
// Four bytes that reset the attribute to white on black (07h), then four that clear the screen.
// The expected streams build on that state: text in 07h at row 1, column 1 can follow with no
// attribute change and no cursor motion.
#define PREAMBLE ESC "[0m" ESC "[2J"
// The full block of code page 437, whose cell shows nothing but its foreground colour. A block in
// 04h therefore looks the same as a space in 40h, and many of the cases turn on that.
#define BLOCK "\xdb"

// `text` from (row, column) on, left to right, in `attribute`.
struct Put {
    // Rows and columns count from 1, as in the ANSI cursor sequences, so a case can be compared
    // with its expected stream directly.
    int row;
    int column;
    // A std::string rather than a C string, so that it can hold a zero byte, as the case for
    // character 0 needs.
    std::string text;
    std::uint8_t attribute;
};

// Puts are applied in order, so a later one overwrites an earlier one where they overlap. Text
// that runs past column 80 goes on in column 1 of the next row, because the cells of the screen
// lie one after another.
ScreenImage screen_of(const std::vector<Put>& puts)
{
    ScreenImage image{}; // every byte 0: nothing to draw
    for (const Put& put : puts) {
        // Two bytes a cell, the character first and its attribute after it: row 2, column 3 gives
        // (80 + 2) * 2 = 164.
        std::size_t at = ((put.row - 1) * 80 + (put.column - 1)) * 2;
        for (const char c : put.text) {
            image.at(at) = static_cast<std::uint8_t>(c);
            image.at(at + 1) = put.attribute;
            at += 2;
        }
    }
    return image;
}

// Every row of the screen, rows 24 and 25 included, filled with `text`'s first 80
// bytes, each row in the attribute that `attribute_of_row` gives it.
template <typename AttributeOfRow>
std::vector<Put> every_row(const std::string& text, AttributeOfRow attribute_of_row)
{
    std::vector<Put> puts;
    for (int row = 1; row <= 25; ++row)
        puts.push_back({row, 1, text.substr(0, 80), attribute_of_row(row)});
    return puts;
}

// 80 different byte values, since 7 and 256 have no common factor and no value can return within
// 256 steps. With offset 1 the row starts 01h, 08h, 0Fh and ends with (1 + 79 * 7) % 256 = 2Ah.
std::string all_bytes_row(int offset)
{
    std::string row;
    for (int i = 0; i < 80; ++i)
        row += static_cast<char>((offset + i * 7) % 256);
    return row;
}

// Stands in for the output: it keeps the bytes joined, for comparing streams, and the length of
// each call apart, for checking how the encoder splits them. It can also be told to fail at one
// chosen call.
class CollectingSink final : public veldran::ScreenSink {
public:
    // Calls are counted from 1. The default 0 matches no call, so such a sink takes everything and
    // returns 0 each time.
    explicit CollectingSink(int failure = 0, int fail_at_call = 0)
        : failure_(failure), fail_at_call_(fail_at_call) {}

    int take(const std::uint8_t* bytes, std::size_t count) override
    {
        // Recorded before the status is chosen, so the failing call counts too: its length and its
        // bytes are in the sink even though the encoder is told that it failed.
        chunks.push_back(count);
        stream.append(reinterpret_cast<const char*>(bytes), count);
        return static_cast<int>(chunks.size()) == fail_at_call_ ? failure_ : 0;
    }

    std::string stream;
    std::vector<std::size_t> chunks;

private:
    int failure_;
    int fail_at_call_;
};

// A non-zero status is reported but does not stop the test, so the stream gathered up to then is
// still returned and compared.
std::string encoded(const ScreenImage& image, const ScanOrder& order)
{
    CollectingSink sink;
    EXPECT_EQ(veldran::encode_screen(image, order, sink), 0);
    return sink.stream;
}

// One screen, the order in which it is scanned and the whole stream that must come out, to the
// byte. A different but equally good stream fails too, so a change to the encoder's choices means
// changing the expectations here.
struct StreamCase {
    const char* name;
    std::vector<Put> cells;
    ScanOrder order;
    // Holds only what differs from the state before it. From 07h, the attribute 17h needs just
    // ESC[44m, while 10h needs ESC[44;30m. A stream whose last attribute is not 07h ends with
    // ESC[0m; one that ends in 07h has nothing after its last character.
    std::string expected;
};

// The table is built at the first call and kept until the program ends, so the reference returned
// stays valid.
const std::vector<StreamCase>& stream_cases()
{
    // In an attribute, bits 0-2 are the foreground, bit 3 bright, bits 4-6 the background and bit
    // 7 blink. ANSI colour digits have red and blue the other way round, so bits 0 and 2 change
    // places: 1Eh has background 1, digit 4, and foreground 6, digit 3, with bright, which gives
    // ESC[44;33;1m. In the worked example the two red spaces of row 2 go out as blocks, because
    // red is already the foreground and no new attribute is needed.
    static const std::vector<StreamCase> cases = {
        {"worked example",
         {{1, 1, "Hi", 0x07}, {1, 12, "X", 0x1E}, {2, 1, BLOCK, 0x04}, {2, 2, "  ", 0x40}},
         horizontal_scan,
         PREAMBLE "Hi" ESC "[9C" ESC "[44;33;1mX" ESC "[0;31m\r\n" BLOCK BLOCK BLOCK ESC "[0m"},
        {"spaces on black in every foreground, bright and blink",
         every_row(std::string(80, ' '), [](int row) { return std::uint8_t((row % 16) | (row & 1 ? 0x80 : 0)); }),
         horizontal_scan, PREAMBLE},
        {"every character with attribute 0",
         every_row(all_bytes_row(1), [](int) { return std::uint8_t{0}; }), horizontal_scan,
         PREAMBLE},
        {"text in rows 24 and 25 only",
         {{24, 1, "row 24", 0x1F}, {25, 70, "row 25", 0x4E}}, horizontal_scan, PREAMBLE},
        {"text in rows 24 and 25 only, vertical scan",
         {{24, 1, "row 24", 0x1F}, {25, 70, "row 25", 0x4E}}, vertical_scan, PREAMBLE},
        {"bytes the console acts on are never drawn",
         {{1, 1, "\x07\x08\x09\x0a\x0d\x1a\x1b", 0x4F}, {23, 1, "\x1b\x08", 0x07}},
         horizontal_scan, PREAMBLE},
        {"a glyph in black on black with blink is a blank space",
         {{1, 1, "A", 0x80}}, horizontal_scan, PREAMBLE},
        {"a glyph in its own background is a space in that background",
         {{1, 1, "\x08", 0x11}}, horizontal_scan, PREAMBLE ESC "[44;34m " ESC "[0m"},
        {"character 0 is a space",
         {{1, 1, std::string(1, '\0'), 0x1F}}, horizontal_scan, PREAMBLE ESC "[44;1m " ESC "[0m"},
        {"a bright glyph on its own colour is drawn",
         {{1, 1, "A", 0x19}}, horizontal_scan, PREAMBLE ESC "[44;34;1mA" ESC "[0m"},
        {"column 1 to column 9: 7 spaces",
         {{1, 1, "a", 0x07}, {1, 9, "b", 0x07}}, horizontal_scan, PREAMBLE "a       b"},
        {"column 1 to column 10: ESC[8C",
         {{1, 1, "a", 0x07}, {1, 10, "b", 0x07}}, horizontal_scan, PREAMBLE "a" ESC "[8Cb"},
        {"4 rows down in the same column: line feeds",
         {{1, 1, "a", 0x07}, {5, 2, "b", 0x07}}, horizontal_scan, PREAMBLE "a\n\n\n\nb"},
        {"5 rows down in the same column: ESC[5B",
         {{1, 1, "a", 0x07}, {6, 2, "b", 0x07}}, horizontal_scan, PREAMBLE "a" ESC "[5Bb"},
        {"5 rows down to another column: ESC[r;cH",
         {{1, 1, "a", 0x07}, {6, 1, "b", 0x07}}, horizontal_scan, PREAMBLE "a" ESC "[6;1Hb"},
        {"back to column 1 a row down: CR LF",
         {{1, 2, "a", 0x07}, {2, 1, "b", 0x07}}, horizontal_scan, PREAMBLE " a\r\nb"},
        {"vertical scan: one row up in the cursor's column is ESC[A",
         {{1, 2, "a", 0x07}, {2, 1, "b", 0x07}}, vertical_scan, PREAMBLE "\nb" ESC "[Aa"},
        {"vertical scan: 4 rows up in the cursor's column",
         {{1, 2, "a", 0x07}, {5, 1, "b", 0x07}}, vertical_scan, PREAMBLE "\n\n\n\nb" ESC "[4Aa"},
        {"vertical scan: up to another column",
         {{1, 5, "a", 0x07}, {3, 1, "b", 0x07}}, vertical_scan, PREAMBLE "\n\nb" ESC "[1;5Ha"},
        {"vertical scan: down a column is LF and BS",
         {{1, 3, "a", 0x07}, {2, 3, "b", 0x07}}, vertical_scan, PREAMBLE "  a\n\bb"},
        {"black on white is reverse video, then white on black resets",
         {{1, 1, "A", 0x70}, {1, 2, "B", 0x07}}, horizontal_scan,
         PREAMBLE ESC "[7mA" ESC "[0mB"},
        {"in reverse video only bright is added; another colour starts again from 0",
         {{1, 1, "A", 0x70}, {1, 2, "B", 0x78}, {1, 3, "C", 0x71}, {1, 4, "D", 0x70}, {1, 5, "E", 0x71}},
         horizontal_scan,
         PREAMBLE ESC "[7mA" ESC "[1mB" ESC "[0;47;34mC" ESC "[30mD" ESC "[34mE" ESC "[0m"},
        {"each foreground digit after bright: 0, 5, 6 and 7 name bright again, 1-4 do not",
         {{1, 1, "A", 0x18}, {1, 2, "B", 0x19}, {1, 3, "C", 0x1A}, {1, 4, "D", 0x1B},
          {1, 5, "E", 0x1C}, {1, 6, "F", 0x1D}, {1, 7, "G", 0x1E}, {1, 8, "H", 0x1F},
          {1, 9, "I", 0x18}},
         horizontal_scan,
         PREAMBLE ESC "[44;30;1mA" ESC "[34mB" ESC "[32mC" ESC "[36;1mD" ESC "[31mE" ESC "[35;1mF"
                  ESC "[33mG" ESC "[37;1mH" ESC "[30;1mI" ESC "[0m"},
        {"a bright foreground changed to digit 0, 5, 6 or 7 names bright again",
         {{1, 1, "A", 0x1E}, {1, 2, "B", 0x1F}, {1, 3, "C", 0x1C}, {1, 4, "D", 0x1D}},
         horizontal_scan,
         PREAMBLE ESC "[44;33;1mA" ESC "[37;1mB" ESC "[31mC" ESC "[35;1mD" ESC "[0m"},
        {"white on black starts from 0 even with blink; blink and bright are added",
         {{1, 1, "A", 0x87}, {1, 2, "B", 0x07}, {1, 3, "C", 0xCF}}, horizontal_scan,
         PREAMBLE ESC "[0;5mA" ESC "[0mB" ESC "[41;1;5mC" ESC "[0m"},
        {"look-ahead at the end of the scan finds nothing: the space keeps 10h",
         {{1, 1, " ", 0x10}, {23, 80, "Z", 0x20}}, horizontal_scan,
         PREAMBLE ESC "[44;30m " ESC "[23;80H" ESC "[42mZ" ESC "[0m"},
        {"look-ahead finds a letter one cell before the end: the fallback gives 17h",
         {{1, 1, " ", 0x10}, {23, 79, "Z", 0x20}}, horizontal_scan,
         PREAMBLE ESC "[44m " ESC "[23;79H" ESC "[42;30mZ" ESC "[0m"},
        {"a space in the current background, bright bit and blink keeps the attribute",
         {{1, 1, "A", 0x1F}, {1, 2, " ", 0x19}}, horizontal_scan,
         PREAMBLE ESC "[44;1mA " ESC "[0m"},
        {"a steady block in the current foreground keeps the attribute",
         {{1, 1, "A", 0x1F}, {1, 2, BLOCK, 0x4F}}, horizontal_scan,
         PREAMBLE ESC "[44;1mA" BLOCK ESC "[0m"},
        {"a block in the current background colour becomes a space",
         {{1, 1, "A", 0x1F}, {1, 2, BLOCK, 0x01}}, horizontal_scan,
         PREAMBLE ESC "[44;1mA " ESC "[0m"},
        {"a block takes the background of the next differing space",
         {{1, 1, BLOCK, 0x04}, {1, 2, " ", 0x40}, {1, 3, " ", 0x14}}, horizontal_scan,
         PREAMBLE ESC "[44;31m" BLOCK BLOCK " " ESC "[0m"},
        {"blocks in blue, green, red and brown are sent as spaces in that background",
         {{1, 1, BLOCK, 0x01}, {1, 3, "x", 0x07}, {2, 1, BLOCK, 0x02}, {2, 3, "x", 0x07},
          {3, 1, BLOCK, 0x04}, {3, 3, "x", 0x07}, {4, 1, BLOCK, 0x06}, {4, 3, "x", 0x07}},
         horizontal_scan,
         PREAMBLE ESC "[44m " ESC "[0m x\r\n" ESC "[42m " ESC "[0m x\r\n" ESC "[41m " ESC "[0m x\r\n"
                  ESC "[43m " ESC "[0m x"},
        {"blocks in cyan and magenta stay blocks",
         {{1, 1, BLOCK, 0x03}, {1, 3, "x", 0x07}, {2, 1, BLOCK, 0x05}, {2, 3, "x", 0x07}},
         horizontal_scan,
         PREAMBLE ESC "[36m" BLOCK " " ESC "[0mx\r\n" ESC "[35m" BLOCK " " ESC "[0mx"},
        {"a cyan block after bright is sent as a space, as bright could not be dropped",
         {{1, 1, "A", 0x0F}, {1, 2, BLOCK, 0x03}, {1, 4, "x", 0x07}}, horizontal_scan,
         PREAMBLE ESC "[0;1mA" ESC "[46m " ESC "[0m x"},
        {"a row down and 4 columns back: a line feed and 4 backspaces",
         {{1, 1, std::string(20, 'a'), 0x07}, {2, 17, "b", 0x07}}, horizontal_scan,
         PREAMBLE + std::string(20, 'a') + "\n\b\b\b\bb"},
        {"a row down and 5 columns back: ESC[r;cH",
         {{1, 1, std::string(20, 'a'), 0x07}, {2, 16, "b", 0x07}}, horizontal_scan,
         PREAMBLE + std::string(20, 'a') + ESC "[2;16Hb"},
        {"a row down to column 7 on black: CR, LF and spaces",
         {{1, 1, std::string(20, 'a'), 0x07}, {2, 7, "b", 0x07}}, horizontal_scan,
         PREAMBLE + std::string(20, 'a') + "\r\n      b"},
        {"a row down to column 8: ESC[r;cH",
         {{1, 1, std::string(20, 'a'), 0x07}, {2, 8, "b", 0x07}}, horizontal_scan,
         PREAMBLE + std::string(20, 'a') + ESC "[2;8Hb"},
        {"no spaces for a motion on a coloured background",
         {{1, 1, std::string(20, 'a'), 0x17}, {2, 7, "b", 0x17}}, horizontal_scan,
         PREAMBLE ESC "[44m" + std::string(20, 'a') + ESC "[2;7Hb" ESC "[0m"},
        {"no carriage return when column 1 is no nearer: 5 backspaces near the left edge",
         {{1, 1, std::string(9, 'a'), 0x07}, {2, 5, "b", 0x07}}, horizontal_scan,
         PREAMBLE + std::string(9, 'a') + "\n\b\b\b\b\bb"},
        {"a carriage return when column 1 is nearer: CR, LF and spaces",
         {{1, 1, std::string(10, 'a'), 0x07}, {2, 5, "b", 0x07}}, horizontal_scan,
         PREAMBLE + std::string(10, 'a') + "\r\n    b"},
        {"a lone green block becomes a green space; back to black before the motion",
         {{1, 1, BLOCK, 0x02}, {1, 3, "x", 0x07}}, horizontal_scan,
         PREAMBLE ESC "[42m " ESC "[0m x"},
    };
    return cases;
}

TEST(ScreenEncoder, GivesTheExactStreamForEachScreen)
{
    for (const StreamCase& c : stream_cases()) {
        // Adds the case's name to a failure message for this pass of the loop only. As the checks
        // do not end the test, one run reports all the cases that fail.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoded(screen_of(c.cells), c.order), c.expected);
    }
}

// The worked example's screen, built cell by cell, takes the encoder 41 bytes, and
// they redraw it.
TEST(ScreenEncoder, WorkedExampleTakes41BytesThatRedrawIt)
{
    ScreenImage image{};
    // Computes the index apart from screen_of, with 160 bytes a row, so a mistake in that helper
    // cannot carry over to this test. The X at row 1, column 12 lands at 22, and row 2 starts at
    // 160.
    const auto put = [&](int row, int column, std::uint8_t character, std::uint8_t attribute) {
        const std::size_t at = static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2);
        image[at] = character;
        image[at + 1] = attribute;
    };
    put(1, 1, 'H', 0x07);
    put(1, 2, 'i', 0x07);
    put(1, 12, 'X', 0x1E);
    put(2, 1, 0xDB, 0x04);
    put(2, 2, ' ', 0x40);
    put(2, 3, ' ', 0x40);
    const veldran::RoundTrip trip = veldran::round_trip(image, horizontal_scan);
    // 8 for the preamble, 2 for Hi, 4 for ESC[9C, 10 for ESC[44;33;1m, 1 for X, 7 for ESC[0;31m, 2
    // for CR LF, 3 blocks and 4 for the closing ESC[0m make 41.
    EXPECT_EQ(trip.stream_bytes, 41u);
    EXPECT_TRUE(trip.holds()) << "first difference at cell index " << trip.difference;
}

// Each order visits every cell of rows 1-23 exactly once, starting at index 0, and
// never one of rows 24-25.
TEST(ScanOrder, VisitsEachCellOfRows1To23Once)
{
    struct OrderCase {
        ScanOrder order;
        std::vector<int> first;
        // Both orders finish at the bottom right cell, row 23, column 80: (22 * 80 + 79) * 2 =
        // 3678.
        int last;
    };
    const OrderCase orders[] = {
        {horizontal_scan, {0, 2, 4}, 3678},
        {vertical_scan, {0, 160, 320}, 3678},
    };
    for (const OrderCase& c : orders) {
        std::vector<int> visited;
        for (int i = 0; i != veldran::scan_ended; i = veldran::next_scan_index(i, c.order))
            visited.push_back(i);
        // 23 rows of 80 cells. This has to be an ASSERT, because the checks after it read the
        // first three elements and the last one, which a shorter list might not have.
        ASSERT_EQ(visited.size(), 1840u);
        EXPECT_EQ(std::vector<int>(visited.begin(), visited.begin() + 3), c.first);
        EXPECT_EQ(visited.back(), c.last);
        // A set drops repeats, so a size equal to the number of visits shows that no cell was
        // visited twice.
        EXPECT_EQ(std::set<int>(visited.begin(), visited.end()).size(), 1840u);
        EXPECT_LT(*std::max_element(visited.begin(), visited.end()), veldran::scan_limit);
    }
    // Vertical: the foot of column 1 (row 23) is followed by the top of column 2.
    EXPECT_EQ(veldran::next_scan_index(3520, vertical_scan), 2);
}

// A screen whose stream is several kilobytes: a different letter and colour in every
// cell.
ScreenImage busy_screen()
{
    ScreenImage image{};
    for (int i = 0; i < 4000; i += 2) {
        // i counts bytes, so i / 2 is the cell's number; division and remainder go from left to
        // right. The letters run from A to Z and start again at cell 26.
        image[i] = static_cast<std::uint8_t>('A' + i / 2 % 26);
        // The result lies between 1 and 255 and is never 0, as a cell with attribute 0 would draw
        // nothing. Cell 0 gets 1, cell 1 gets 38 and cell 7 gets 1 + 259 % 255 = 5. Neighbours
        // differ in letter and attribute both along a row and down a column, so neither scan order
        // finds a run to shorten.
        image[i + 1] = static_cast<std::uint8_t>(1 + i / 2 * 37 % 255);
    }
    return image;
}

TEST(ScreenEncoder, HandsTheBufferOverWhenItHoldsMoreThan512Bytes)
{
    for (const ScanOrder& order : {horizontal_scan, vertical_scan}) {
        CollectingSink sink;
        ASSERT_EQ(veldran::encode_screen(busy_screen(), order, sink), 0);
        // Without several chunks the loop below would check little or nothing.
        ASSERT_GT(sink.chunks.size(), 3u);
        // Leaves out the last chunk, which holds whatever remains and may be short. Writing i + 1
        // on the left avoids subtracting from an unsigned size.
        for (std::size_t i = 0; i + 1 < sink.chunks.size(); ++i) {
            EXPECT_GT(sink.chunks[i], 512u) << "chunk " << i;
            // The buffer is handed over only once it has passed 512 bytes, so what is added in
            // passing that mark may take it 64 bytes further at the most.
            EXPECT_LE(sink.chunks[i], 576u) << "chunk " << i;
        }
        // A stream that ends just as the buffer is handed over must not lead to an extra, empty
        // call.
        EXPECT_GT(sink.chunks.back(), 0u);
        EXPECT_LE(sink.chunks.back(), 576u);
    }
}

TEST(ScreenEncoder, BlankScreenIsOneChunkOfThePreamble)
{
    CollectingSink sink;
    ASSERT_EQ(veldran::encode_screen(ScreenImage{}, horizontal_scan, sink), 0);
    // The braces make a list of one element, 8; with parentheses it would be eight zeros. The
    // preamble is 8 bytes, and no ESC[0m follows it because the attribute never changed.
    EXPECT_EQ(sink.chunks, std::vector<std::size_t>{8});
    EXPECT_EQ(sink.stream, PREAMBLE);
}

// A failing sink stops the encoding at once: its status comes back and it is not
// called again.
TEST(ScreenEncoder, StopsAtTheFirstSinkFailure)
{
    // A run without failures, which gives the number of calls and the stream that the failing runs
    // are compared with.
    CollectingSink whole;
    ASSERT_EQ(veldran::encode_screen(busy_screen(), horizontal_scan, whole), 0);
    const int calls = static_cast<int>(whole.chunks.size());
    // The first call, one in the middle, and the last, which hands over the remainder after the
    // scan and so has no later call to show that a failure was missed.
    for (const int failing_call : {1, 2, calls}) {
        SCOPED_TRACE(failing_call);
        CollectingSink sink(28, failing_call);
        EXPECT_EQ(veldran::encode_screen(busy_screen(), horizontal_scan, sink), 28);
        // An equal count shows both that the encoder got as far as the failing call and that it
        // made none after it.
        EXPECT_EQ(static_cast<int>(sink.chunks.size()), failing_call);
        // The bytes handed over up to the failure must be the start of the full stream: a failure
        // may cut the stream short but not alter it.
        EXPECT_EQ(sink.stream, whole.stream.substr(0, sink.stream.size()));
    }
    // On a blank screen the preamble is the only chunk, so the first call is also the last, and
    // its status must still come back.
    CollectingSink on_preamble(5, 1);
    EXPECT_EQ(veldran::encode_screen(ScreenImage{}, horizontal_scan, on_preamble), 5);
}

} // namespace

// A row's test of whether it draws passes over blank cells four at a time: it must
// say what the cell-by-cell test says for every cell value at every place, among blank
// cells, and for rows of random cells with runs of blanks.
TEST(RowDraws, GivesWhatTheCellByCellTestGives)
{
    std::uint8_t row[2 * dos::screen_columns];
    // Refills the whole row, so that nothing from an earlier value or round is left in it.
    auto blank_row = [&] {
        for (std::size_t at = 0; at < sizeof row; at += 2) {
            row[at] = veldran::space;
            row[at + 1] = veldran::normal_attribute;
        }
    };
    blank_row();
    EXPECT_FALSE(veldran::row_draws(row));
    // Goes byte by byte, not cell by cell: an even place changes the character of a cell in the
    // normal attribute, an odd one the attribute of a space.
    for (std::size_t at = 0; at < sizeof row; ++at)
        for (int value = 0; value < 256; ++value) {
            blank_row();
            row[at] = static_cast<std::uint8_t>(value);
            // The plain test is the reference. Stopping at the first difference keeps the output
            // to one place and value instead of thousands.
            ASSERT_EQ(veldran::row_draws(row), veldran::row_draws_plainly(row)) << at << ' ' << value;
        }
    // A fixed seed gives the same rows in every run, so a round number in a failure message is
    // enough to find its row again.
    std::uint32_t seed = 12345;
    // Steps a linear congruential generator and, through the comma, returns its top 8 bits, 0 to
    // 255. The low bits of such a generator repeat after short periods, so they are not used.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 24; };
    for (int round = 0; round < 20000; ++round) {
        blank_row();
        // True for 24 values in 256, about 7 or 8 cells in a row of 80, which leaves runs of
        // blanks long enough to be passed over in groups.
        for (std::size_t at = 0; at < sizeof row; at += 2)
            if (next() < 24) {
                row[at] = static_cast<std::uint8_t>(next());
                // About half of the changed cells keep the normal attribute, so that the character
                // alone decides whether they draw; the others get a random one.
                row[at + 1] = static_cast<std::uint8_t>(next() < 128 ? veldran::normal_attribute : next());
            }
        ASSERT_EQ(veldran::row_draws(row), veldran::row_draws_plainly(row)) << round;
        ASSERT_EQ(veldran::row_draws(row, veldran::ice_background_bits),
                  veldran::row_draws_plainly(row, veldran::ice_background_bits))
            << round;
    }
    // With iCE colours a space whose top bit is set shows a bright background.
    blank_row();
    // An odd index, so this is an attribute: that of the sixth cell, whose character is still a
    // space. Its background bits 4-6 are 0, which leaves the top bit alone to decide.
    row[11] = 0x80;
    EXPECT_FALSE(veldran::row_draws(row));
    EXPECT_TRUE(veldran::row_draws(row, veldran::ice_background_bits));
}
