/*
 * Plays byte streams into fresh AnsiConsole objects and compares the screen, cursor and flags they
 * end with against expected ones. The play helpers write a stream whole, in pieces or by the plain
 * form and reduce the console to a Played, while expected_screen paints the wanted cells over a
 * blank screen. Two tables of cases, one for each set of rules, are judged first against
 * written-out results, and their streams then serve again to hold splits and the different ways of
 * drawing against one another. Further tests go through whole ranges of values or bytes by loop.
 * The last ones read real files from a corpus directory and skip themselves when it is absent.
 */
#include "dos_runtime/ansi_console.h"
#include "dos_runtime/nearest_pc_colour.h"
#include "dos_runtime/pc_colours.h"
#include "test_support/corpus_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using dos::AnsiConsole;
using dos::ScreenImage;

// Kept as separate literals so that a following letter is never read as a hex digit.
#define ESC "\x1b"
#define CTRL_Z "\x1a"

// Joins the text to itself so many times; zero times gives an empty string. With "0;" it fills
// parameter slots: thirty of them followed by "1;5m" make 32 parameters, which just fit, and
// thirty-one push the 1 into the last slot, where the 5 then overwrites it.
std::string repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Cells from (row, column) on, row by row, hold `text` in `attribute`.
struct CellRun {
    // Row and column count from 1, as the cursor accessors do; expected_screen takes the 1 off
    // again.
    int row;
    int column;
    // May be longer than what is left of the row: the cells are numbered straight through the
    // screen, so the text goes on at column 1 of the next row. A text of 81 bytes from row 1
    // column 1 puts its last byte at row 2 column 1.
    std::string text;
    std::uint8_t attribute;
};

// What a viewer can observe of a console after a stream. How far the parser is into an unfinished
// sequence is not part of it, nor are the scroll count and the iCE setting, so a test that cares
// about those reads them from the console itself.
struct Played {
    ScreenImage screen;
    int row;
    int column;
    std::uint8_t attribute;
    bool wrap;
    bool ended;

    // Member by member, the whole screen included. This lets the split and plain-form tests hold
    // two runs against each other without an expected result written out, and a field added to the
    // struct is compared at once.
    bool operator==(const Played&) const = default;
};

// The values are placed by position, so their order here has to follow the order of the fields in
// Played: row and column are both int, and a swap would compile.
Played capture(const AnsiConsole& console)
{
    return {console.screen(), console.cursor_row(), console.cursor_column(),
            console.attribute(), console.line_wrap(), console.ended()};
}

// Plays the stream in a single write with the DOS driver's rules, the default of the constructor.
// The console is new on each call, so no mode, saved position or learned colour change passes from
// one case to the next.
Played play(const std::string& stream)
{
    AnsiConsole console;
    console.write(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
    return capture(console);
}

// Writes the stream to one console in several calls, so that the parser's state has to last from
// one call to the next. The cuts are offsets from the start of the stream, in rising order and no
// greater than its size: the lengths are unsigned differences, and a cut below the one before it
// would come out as a huge length. A cut at 0 or at the end makes an empty write.
Played play_in_pieces(const std::string& stream, const std::vector<std::size_t>& cuts)
{
    AnsiConsole console;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        console.write(reinterpret_cast<const std::uint8_t*>(stream.data()) + from, cut - from);
        from = cut;
    }
    // The rest after the last cut; with no cuts at all this is the whole stream.
    console.write(reinterpret_cast<const std::uint8_t*>(stream.data()) + from, stream.size() - from);
    return capture(console);
}

// Played by the plain form, every byte of a text run drawn by itself.
Played play_plainly(const std::string& stream)
{
    AnsiConsole console;
    console.write_plainly(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
    return capture(console);
}

// Builds the wanted screen in two layers: first a space in the blank attribute for every cell,
// then the runs on top. A case therefore lists just what it drew, and any cell the console touched
// beyond that shows up as a difference.
ScreenImage expected_screen(std::uint8_t blank_attribute, const std::vector<CellRun>& runs)
{
    ScreenImage screen;
    for (std::size_t i = 0; i < screen.size(); i += 2) {
        screen[i] = 0x20;
        screen[i + 1] = blank_attribute;
    }
    // Runs are laid down in the order given and a later one covers an earlier one. The cases use
    // this to fill row 25 with spaces in 17h first and then put a single B on it.
    for (const CellRun& run : runs) {
        // Turns a 1-based position into a cell number: row 25 column 1 is 24 * 80 + 0 = 1920,
        // whose character is byte 3840 of the image and whose attribute is byte 3841.
        std::size_t cell = static_cast<std::size_t>((run.row - 1) * 80 + run.column - 1);
        for (char c : run.text) {
            screen.at(cell * 2) = static_cast<std::uint8_t>(c);
            screen.at(cell * 2 + 1) = run.attribute;
            ++cell;
        }
    }
    return screen;
}

// The cells that differ, for a failure message.
std::string screen_difference(const ScreenImage& got, const ScreenImage& want)
{
    std::ostringstream out;
    int shown = 0;
    // Stops after twelve cells: a screen shifted by one row can differ in nearly all of its 2000
    // cells, and the first few already show the pattern.
    for (std::size_t cell = 0; cell < got.size() / 2 && shown < 12; ++cell) {
        if (got[cell * 2] != want[cell * 2] || got[cell * 2 + 1] != want[cell * 2 + 1]) {
            // The bytes are cast to int because a stream would print a uint8_t as a character.
            // Hexadecimal is switched on just for the cell values and off again at the end, or the
            // coordinates of the next cell would come out in hexadecimal too.
            out << " (" << cell / 80 + 1 << "," << cell % 80 + 1 << ") got " << std::hex
                << int(got[cell * 2]) << "/" << int(got[cell * 2 + 1]) << " want "
                << int(want[cell * 2]) << "/" << int(want[cell * 2 + 1]) << std::dec;
            ++shown;
        }
    }
    return out.str();
}

// One stream for the DOS driver's rules with everything it should leave behind. The entries are
// filled in by position, and the last three fields have defaults that fit a stream which neither
// clears in a colour, nor leaves wrap off, nor meets a Ctrl-Z.
struct Case {
    const char* name;
    // The literals with the s suffix keep their full length, so a NUL inside a stream, as in
    // "A\0B", is played as a byte rather than ending the text. The suffix covers all the adjacent
    // literals joined to it.
    std::string stream;
    int row;    // the cursor afterwards, from 1
    int column; // from 1
    std::uint8_t attribute;
    std::vector<CellRun> cells; // what differs from the blank screen
    // Differs from 07h where the stream clears the whole display in another colour: after ESC[44m
    // and ESC[2J every cell is a space in 17h, which would otherwise need 25 runs.
    std::uint8_t blank = 0x07; // the attribute of the blank screen's spaces
    bool wrap = true;
    bool ended = false;
};

// A row as a scroll leaves it, for cases where the new bottom row takes a colour other than the
// blank one.
const std::string row_of_spaces(80, ' ');

// Builds the table anew for each caller. Three tests loop over it, and a stream added here is
// thereby also tried in splits and against the plain form. To follow one entry: 24 line feeds
// bring the cursor to row 25, A is drawn in column 1, ESC[44m makes the attribute 17h, and the
// next line feed scrolls. A is then on row 24, row 25 is spaces in 17h, and since a line feed
// keeps the column, B lands in column 2 and leaves the cursor in column 3.
std::vector<Case> cases()
{
    return {
        // ---- plain bytes ----
        {"drawn bytes", "AB"s, 1, 3, 0x07, {{1, 1, "AB", 0x07}}},
        {"NUL and other controls are drawn", "A\0B\x01\x7f\xff"s, 1, 7, 0x07,
         {{1, 1, "A\0B\x01\x7f\xff"s, 0x07}}},
        {"CR to column 1", "ABC\rX"s, 1, 2, 0x07, {{1, 1, "XBC", 0x07}}},
        {"LF keeps the column", "AB\nC"s, 2, 4, 0x07, {{1, 1, "AB", 0x07}, {2, 3, "C", 0x07}}},
        {"LF on row 25 scrolls in the current attribute",
         repeat("\n", 24) + "A" ESC "[44m\nB"s, 25, 3, 0x17,
         {{24, 1, "A", 0x07}, {25, 1, row_of_spaces, 0x17}, {25, 2, "B", 0x17}}},
        {"BS moves left without erasing", "AB\b"s, 1, 2, 0x07, {{1, 1, "AB", 0x07}}},
        {"BS then a drawn byte", "AB\bC"s, 1, 3, 0x07, {{1, 1, "AC", 0x07}}},
        {"BS at column 1 does nothing", "\bA"s, 1, 2, 0x07, {{1, 1, "A", 0x07}}},
        {"BS does not go back a row", repeat("a", 80) + "\b"s, 2, 1, 0x07,
         {{1, 1, repeat("a", 80), 0x07}}},
        {"BEL does nothing", "A\aB"s, 1, 3, 0x07, {{1, 1, "AB", 0x07}}},
        {"TAB from column 1 draws 8 spaces", ESC "[44m\tX"s, 1, 10, 0x17,
         {{1, 1, "        X", 0x17}}},
        {"TAB from column 4 reaches column 9", ESC "[44mABC\tX"s, 1, 10, 0x17,
         {{1, 1, "ABC     X", 0x17}}},
        {"TAB from column 9 reaches column 17", "ABCDEFGH\tX"s, 1, 18, 0x07,
         {{1, 1, "ABCDEFGH        X", 0x07}}},
        {"TAB in column 80 is one space and wraps", ESC "[44m" + repeat("a", 79) + "\t"s, 2, 1,
         0x17, {{1, 1, repeat("a", 79) + " ", 0x17}}},
        {"TAB with wrap off stops in column 80",
         ESC "[7l" ESC "[44m" + repeat("a", 74) + "\tX"s, 1, 80, 0x17,
         {{1, 1, repeat("a", 74) + "     X", 0x17}}, 0x07, false},
        {"TAB on the last cell scrolls", repeat("\n", 24) + ESC "[79C" ESC "[44m\tX"s, 25, 2, 0x17,
         {{24, 80, " ", 0x17}, {25, 1, "X" + std::string(79, ' '), 0x17}}},
        {"Ctrl-Z ends the output", "AB" CTRL_Z "CD\r\n"s, 1, 3, 0x07, {{1, 1, "AB", 0x07}}, 0x07,
         true, true},

        // ---- wrap and scroll ----
        {"a byte in column 80 wraps at once", repeat("a", 80), 2, 1, 0x07,
         {{1, 1, repeat("a", 80), 0x07}}},
        {"the byte after the wrap is on row 2", repeat("a", 80) + "b", 2, 2, 0x07,
         {{1, 1, repeat("a", 80) + "b", 0x07}}},
        {"a full screen scrolls in the current attribute", ESC "[44m" + repeat("x", 2000), 25, 1,
         0x17, {{1, 1, repeat("x", 24 * 80), 0x17}, {25, 1, row_of_spaces, 0x17}}},
        {"wrap off: column 80 is overwritten", ESC "[7l" + repeat("a", 79) + "XYZ", 1, 80, 0x07,
         {{1, 1, repeat("a", 79) + "Z", 0x07}}, 0x07, false},
        {"wrap on again", ESC "[7l" + repeat("a", 80) + ESC "[7hbc", 2, 2, 0x07,
         {{1, 1, repeat("a", 79) + "bc", 0x07}}},
        {"wrap off: LF still scrolls", ESC "[7l" + repeat("\n", 25) + "A", 25, 2, 0x07,
         {{25, 1, "A", 0x07}}, 0x07, false},

        // ---- ESC not followed by [ ----
        {"ESC before a letter is dropped", ESC "x"s, 1, 2, 0x07, {{1, 1, "x", 0x07}}},
        {"ESC before CR is dropped, the CR acts", "AB" ESC "\r"s, 1, 1, 0x07, {{1, 1, "AB", 0x07}}},
        {"ESC ESC [ starts at the second ESC", ESC ESC "[2C"s, 1, 3, 0x07, {}},

        // ---- cursor motion ----
        {"C right n", ESC "[5C"s, 1, 6, 0x07, {}},
        {"C missing counts as 1", ESC "[C"s, 1, 2, 0x07, {}},
        {"C 0 counts as 1", ESC "[0C"s, 1, 2, 0x07, {}},
        {"C stops at column 80", ESC "[99C"s, 1, 80, 0x07, {}},
        {"C takes only the first parameter", ESC "[2;9C"s, 1, 3, 0x07, {}},
        {"A up n", ESC "[10;10H" ESC "[3A"s, 7, 10, 0x07, {}},
        {"A stops at row 1", ESC "[10;10H" ESC "[99A"s, 1, 10, 0x07, {}},
        {"A 0 counts as 1", ESC "[10;10H" ESC "[0A"s, 9, 10, 0x07, {}},
        {"B down n", ESC "[B" ESC "[3B"s, 5, 1, 0x07, {}},
        {"B stops at row 25", ESC "[99B"s, 25, 1, 0x07, {}},
        {"D left n", ESC "[10;10H" ESC "[4D"s, 10, 6, 0x07, {}},
        {"D missing counts as 1", ESC "[10;10H" ESC "[D"s, 10, 9, 0x07, {}},
        {"D stops at column 1", ESC "[D" ESC "[10;10H" ESC "[99D"s, 10, 1, 0x07, {}},
        {"H row and column", ESC "[5;7HX"s, 5, 8, 0x07, {{5, 7, "X", 0x07}}},
        {"H alone homes", ESC "[5;7H" ESC "[H"s, 1, 1, 0x07, {}},
        {"H row only", ESC "[5H"s, 5, 1, 0x07, {}},
        {"H column only", ESC "[;5H"s, 1, 5, 0x07, {}},
        {"H 0;0 is home", ESC "[9;9H" ESC "[0;0H"s, 1, 1, 0x07, {}},
        {"H bottom right", ESC "[25;80H"s, 25, 80, 0x07, {}},
        {"H row past 25 ignores the sequence", ESC "[3;3H" ESC "[26;5H"s, 3, 3, 0x07, {}},
        {"H column past 80 becomes 80", ESC "[5;81H"s, 5, 80, 0x07, {}},
        {"f is H", ESC "[5;200f"s, 5, 80, 0x07, {}},
        {"H row modulo 256", ESC "[281;3H"s, 25, 3, 0x07, {}},
        {"H row 256 is 0, so row 1", ESC "[9;9H" ESC "[256;4H"s, 1, 4, 0x07, {}},
        {"H ignores a third parameter", ESC "[5;3;9H"s, 5, 3, 0x07, {}},

        // ---- erasing ----
        {"J clears in the current attribute and homes", "AB" ESC "[44m" ESC "[10;10H" ESC "[2J"s, 1,
         1, 0x17, {}, 0x17},
        {"J without a parameter", "AB" ESC "[44m" ESC "[J"s, 1, 1, 0x17, {}, 0x17},
        {"J 1 as well", "AB" ESC "[44m" ESC "[1J"s, 1, 1, 0x17, {}, 0x17},
        {"K clears to the end of the row", "ABCDEF\r\nGH" ESC "[1;3H" ESC "[44m" ESC "[K"s, 1, 3, 0x17,
         {{1, 1, "AB", 0x07}, {1, 3, std::string(78, ' '), 0x17}, {2, 1, "GH", 0x07}}},
        {"K 1 and K 2 do the same", "ABC" ESC "[1;2H" ESC "[1K" ESC "[2K"s, 1, 2, 0x07,
         {{1, 1, "A", 0x07}}},
        {"K in column 80", repeat("a", 79) + ESC "[C" ESC "[44m" ESC "[K"s, 1, 80, 0x17,
         {{1, 1, repeat("a", 79), 0x07}, {1, 80, " ", 0x17}}},

        // ---- graphic rendition ----
        {"m 1 bright", ESC "[1m"s, 1, 1, 0x0F, {}},
        {"m 4 blue foreground", ESC "[1;47m" ESC "[4m"s, 1, 1, 0x79, {}},
        {"m 5 blink", ESC "[5m"s, 1, 1, 0x87, {}},
        {"m 7 reverse", ESC "[7m"s, 1, 1, 0x70, {}},
        {"m 1;7 keeps bright", ESC "[1;7m"s, 1, 1, 0x78, {}},
        {"m 7 then a colour is not a mode", ESC "[7;31m"s, 1, 1, 0x74, {}},
        {"m 8 concealed keeps bright and blink", ESC "[1;5;44m" ESC "[8m"s, 1, 1, 0x88, {}},
        {"m 0 is 07h exactly", ESC "[1;5;31;44m" ESC "[0m"s, 1, 1, 0x07, {}},
        {"m missing is 0", ESC "[1m" ESC "[m"s, 1, 1, 0x07, {}},
        {"m in order", ESC "[1;31;44m"s, 1, 1, 0x1C, {}},
        {"m 257 is 1", ESC "[257m"s, 1, 1, 0x0F, {}},
        {"m trailing ; adds a 0", ESC "[1;31;m"s, 1, 1, 0x07, {}},
        {"m leading ; is a 0", ESC "[1m" ESC "[;31m"s, 1, 1, 0x04, {}},
        {"m other values are ignored", ESC "[1;2;3;6;9;22;38;48;90;100;255m"s, 1, 1, 0x0F, {}},
        {"m foregrounds in ANSI order",
         ESC "[30mA" ESC "[31mB" ESC "[32mC" ESC "[33mD" ESC "[34mE" ESC "[35mF" ESC "[36mG" ESC "[37mH"s,
         1, 9, 0x07,
         {{1, 1, "A", 0x00}, {1, 2, "B", 0x04}, {1, 3, "C", 0x02}, {1, 4, "D", 0x06},
          {1, 5, "E", 0x01}, {1, 6, "F", 0x05}, {1, 7, "G", 0x03}, {1, 8, "H", 0x07}}},
        {"m backgrounds in ANSI order",
         ESC "[1;5m" ESC "[40mA" ESC "[41mB" ESC "[42mC" ESC "[43mD" ESC "[44mE" ESC "[45mF" ESC "[46mG" ESC "[47mH"s,
         1, 9, 0xFF,
         {{1, 1, "A", 0x8F}, {1, 2, "B", 0xCF}, {1, 3, "C", 0xAF}, {1, 4, "D", 0xEF},
          {1, 5, "E", 0x9F}, {1, 6, "F", 0xDF}, {1, 7, "G", 0xBF}, {1, 8, "H", 0xFF}}},
        {"drawn bytes take the current attribute", ESC "[1;33;41mAB"s, 1, 3, 0x4E,
         {{1, 1, "AB", 0x4E}}},
        // the same changes met again, with enough text after them to be taken whole
        {"a change met again", ESC "[1;31mA" ESC "[0m" ESC "[1;31mB" + repeat("x", 20), 1, 23, 0x0C,
         {{1, 1, "A", 0x0C}, {1, 2, "B" + repeat("x", 20), 0x0C}}},
        {"257 met again is 1", ESC "[257mA" ESC "[0m" ESC "[257mB" + repeat("x", 20), 1, 23, 0x0F,
         {{1, 1, "A", 0x0F}, {1, 2, "B" + repeat("x", 20), 0x0F}}},
        {"a trailing ; met again", ESC "[5;31;mA" ESC "[44m" ESC "[5;31;mB" + repeat("x", 20), 1, 23, 0x07,
         {{1, 1, "A", 0x07}, {1, 2, "B" + repeat("x", 20), 0x07}}},
        {"a change that keeps bits, met from other attributes", ESC "[44m" ESC "[1;5mA" ESC "[0;32m"
         ESC "[1;5mB" + repeat("x", 20), 1, 23, 0x8A,
         {{1, 1, "A", 0x9F}, {1, 2, "B" + repeat("x", 20), 0x8A}}},

        // ---- save and restore ----
        {"u restores the saved position", ESC "[5;5H" ESC "[s" ESC "[10;10H" ESC "[u"s, 5, 5, 0x07, {}},
        {"u before any s goes home", ESC "[3;3H" ESC "[u"s, 1, 1, 0x07, {}},
        {"s saves one level", ESC "[2;2H" ESC "[s" ESC "[3;3H" ESC "[s" ESC "[9;9H" ESC "[u"s, 3, 3,
         0x07, {}},
        {"u does not restore the attribute", ESC "[s" ESC "[44m" ESC "[u"s, 1, 1, 0x17, {}},

        // ---- modes ----
        {"l 7 wrap off", ESC "[7l"s, 1, 1, 0x07, {}, 0x07, false},
        {"h 7 wrap on", ESC "[7l" ESC "[7h"s, 1, 1, 0x07, {}},
        {"h with 7 first, more after", ESC "[7l" ESC "[7;3h" "A"s, 1, 2, 0x07, {{1, 1, "A", 0x07}}},
        {"h 3 is a video mode: clears in 07h and homes", "AB" ESC "[44m" ESC "[5;5H" ESC "[3h"s, 1, 1,
         0x17, {}},
        {"h without a parameter is mode 0", "AB" ESC "[5;5H" ESC "[h"s, 1, 1, 0x07, {}},
        {"a video mode keeps wrap off", ESC "[7l" "AB" ESC "[3h"s, 1, 1, 0x07, {}, 0x07, false},
        {"l 25 is ignored", "AB" ESC "[25l"s, 1, 3, 0x07, {{1, 1, "AB", 0x07}}},

        // ---- consumed finals ----
        {"n is consumed", "AB" ESC "[6n"s, 1, 3, 0x07, {{1, 1, "AB", 0x07}}},
        {"R is consumed", "AB" ESC "[1;1R"s, 1, 3, 0x07, {{1, 1, "AB", 0x07}}},
        {"p is consumed", ESC "[0;68;\"dir\";13p"s, 1, 1, 0x07, {}},
        {"q is consumed", ESC "[2q"s, 1, 1, 0x07, {}},

        // ---- = ? and quoted strings ----
        {"= is ignored", ESC "[=5C"s, 1, 6, 0x07, {}},
        {"? is ignored in the middle", ESC "[1?2;?=3H"s, 12, 3, 0x07, {}},
        {"?7l is wrap off", ESC "[?7l"s, 1, 1, 0x07, {}, 0x07, false},
        {"a quoted string is parsed and dropped", ESC "[\"abc;m\"p" "X"s, 1, 2, 0x07,
         {{1, 1, "X", 0x07}}},
        {"the other quote does not close it", ESC "['x\"y[H'pZ"s, 1, 2, 0x07, {{1, 1, "Z", 0x07}}},
        {"a quoted byte is a parameter", ESC "[\"\x05\"C"s, 1, 6, 0x07, {}},
        {"an ESC in a quoted string is a parameter", ESC "[\"" ESC "\"p"s, 1, 1, 0x07, {}},
        {"an unknown final after a quoted string is shown", ESC "[\"ab\"x"s, 1, 2, 0x07,
         {{1, 1, "x", 0x07}}},

        // ---- unknown finals go to character output ----
        {"5x shows x", ESC "[5x"s, 1, 2, 0x07, {{1, 1, "x", 0x07}}},
        {"1 CR is a carriage return", "AB" ESC "[1\r"s, 1, 1, 0x07, {{1, 1, "AB", 0x07}}},
        {"LF as a final", "AB" ESC "[2\n"s, 2, 3, 0x07, {{1, 1, "AB", 0x07}}},
        {"BS as a final", "AB" ESC "[\b"s, 1, 2, 0x07, {{1, 1, "AB", 0x07}}},
        {"BEL as a final", "AB" ESC "[\a"s, 1, 3, 0x07, {{1, 1, "AB", 0x07}}},
        {"TAB as a final", ESC "[44m" ESC "[3\t"s, 1, 9, 0x17, {{1, 1, "        ", 0x17}}},
        {"ESC inside a sequence is drawn", ESC "[" ESC "[5C"s, 1, 5, 0x07,
         {{1, 1, ESC "[5C", 0x07}}},
        {"NUL as a final is drawn", ESC "[3\0"s, 1, 2, 0x07, {{1, 1, "\0"s, 0x07}}},
        {"letters that are no finals", ESC "[2F" ESC "[M" ESC "[Z" ESC "[1;2 "s, 1, 5, 0x07,
         {{1, 1, "FMZ ", 0x07}}},
        {"a high byte as a final", ESC "[\xdb"s, 1, 2, 0x07, {{1, 1, "\xdb", 0x07}}},

        // ---- parameter buffer ----
        {"32 parameters are all kept", ESC "[" + repeat("0;", 30) + "1;5m", 1, 1, 0x8F, {}},
        {"33 parameters: the last slot is overwritten", ESC "[" + repeat("0;", 31) + "1;5m", 1, 1,
         0x87, {}},
        {"a long number wraps modulo 256", ESC "[" + repeat("0", 500) + repeat("9", 300) + "m", 1, 1,
         // 99...9 (300 nines) = 10^300 - 1, and 10^300 is 0 modulo 256: so 255, ignored
         0x07, {}},

        // ---- Ctrl-Z in every parser state ----
        {"Ctrl-Z after ESC", "A" ESC CTRL_Z "[5CB"s, 1, 2, 0x07, {{1, 1, "A", 0x07}}, 0x07, true, true},
        {"Ctrl-Z in a sequence", "A" ESC "[5" CTRL_Z "CB"s, 1, 2, 0x07, {{1, 1, "A", 0x07}}, 0x07,
         true, true},
        {"Ctrl-Z in a quoted string", "A" ESC "[\"x" CTRL_Z "\"pB"s, 1, 2, 0x07, {{1, 1, "A", 0x07}},
         0x07, true, true},
        {"Ctrl-Z as the whole stream", CTRL_Z "AB"s, 1, 1, 0x07, {}, 0x07, true, true},
    };
}

// The starting state that the table relies on: cases name only the cells that differ from this
// blank screen, and count cursor moves from row 1 column 1 in attribute 07h.
TEST(AnsiConsole, StartsBlankAtHome)
{
    AnsiConsole console;
    EXPECT_EQ(console.screen(), expected_screen(0x07, {}));
    EXPECT_EQ(console.cursor_row(), 1);
    EXPECT_EQ(console.cursor_column(), 1);
    EXPECT_EQ(console.attribute(), 0x07);
    EXPECT_TRUE(console.line_wrap());
    EXPECT_FALSE(console.ended());
}

// Judges each case on its own results. The checks are EXPECT and not ASSERT, so one failing case
// does not hide those after it, and the trace adds the name of the case to each failure.
TEST(AnsiConsole, StreamGivesCellsAndCursor)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Played got = play(c.stream);
        const ScreenImage want = expected_screen(c.blank, c.cells);
        // Compared as a truth value, so that a failure prints the few differing cells instead of
        // two dumps of 4000 bytes. The difference is worked out only when the check fails.
        EXPECT_TRUE(got.screen == want) << screen_difference(got.screen, want);
        EXPECT_EQ(got.row, c.row);
        EXPECT_EQ(got.column, c.column);
        EXPECT_EQ(got.attribute, c.attribute);
        EXPECT_EQ(got.wrap, c.wrap);
        EXPECT_EQ(got.ended, c.ended);
    }
}

// Feeding a stream split at any point, or a byte at a time, gives what one write gives.
TEST(AnsiConsole, EverySplitGivesTheSameResult)
{
    // The result of the single write serves as the yardstick here; whether it is right is the
    // business of the test before. A cut falls between ESC and [, inside a number, inside quotes
    // and before a final byte, so each parser state has to survive the end of a write.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Played whole = play(c.stream);
        const std::size_t n = c.stream.size();
        // Up to 200 bytes every place is tried. The stream of 2005 bytes gets a step of 2005 / 97
        // = 20, about a hundred cuts, since each cut plays the whole stream again.
        const std::size_t step = n > 200 ? n / 97 : 1; // long streams: a spread of points
        // Goes from 0 to n inclusive for the short streams, so that an empty write before and
        // after the stream is covered as well.
        for (std::size_t cut = 0; cut <= n; cut += step)
            ASSERT_TRUE(play_in_pieces(c.stream, {cut}) == whole) << "split at " << cut;
        // Cuts at 1 to n - 1 make n writes of one byte each. This is done for the long streams
        // too, as it costs a single play. No sequence is then ever seen whole by one call.
        std::vector<std::size_t> every_byte;
        for (std::size_t cut = 1; cut < n; ++cut)
            every_byte.push_back(cut);
        ASSERT_TRUE(play_in_pieces(c.stream, every_byte) == whole) << "a byte at a time";
    }
}

// Text runs drawn a row at a time give what drawing each byte by itself gives: on
// every case above, and on long runs that start anywhere on a row and cross rows,
// the screen's end and controls, with wrap on and off.
TEST(AnsiConsole, RunsByRowGiveWhatBytesOneByOneGive)
{
    // Collects three kinds of stream, the table's, long runs and many colour changes, and then
    // plays each by write and by write_plainly.
    std::vector<std::string> streams;
    for (const Case& c : cases())
        streams.push_back(c.stream);
    std::string letters;
    // Every seventh byte is a TAB, the others go through the 90 characters from 21h to 7Ah: six
    // drawn bytes, a TAB, six more, and so on. No ESC or Ctrl-Z can come up, so nothing ends the
    // run early except the TABs. The 2000 bytes take at least 2000 cells, which with wrap on is
    // enough to pass the last cell from any starting place.
    for (int i = 0; letters.size() < 2000; ++i)
        letters += static_cast<char>(i % 7 == 6 ? '\t' : 0x21 + i % 90);
    // Thirty streams: two wrap settings, five columns and three rows. From row 25 column 80 the
    // very first byte wraps and scrolls; with wrap off the cursor is held in column 80 and each
    // further byte overwrites the same cell. After the long run come CR, LF and a BS in column 1,
    // a shorter run, and the long run again.
    for (const char* wrap : {"", ESC "[7l"})
        for (int column : {1, 2, 40, 79, 80})
            for (int row : {1, 24, 25})
                streams.push_back(wrap + (ESC "[" + std::to_string(row) + ";" +
                                          std::to_string(column) + "H" ESC "[1;33;44m") +
                                  letters + "\r\n\x08" + letters.substr(0, 85) + "\n" + letters);
    // More kinds of colour change than the table of known ones holds, met in turns
    // that make them drive each other out, come back and share its sets.
    std::string colours;
    // Three passes of 700 changes, each change followed by a letter drawn in its colour, so a
    // change applied wrongly stays visible in a cell until it scrolls away.
    for (int turn = 0; turn < 3; ++turn)
        for (int i = 0; i < 700; ++i) {
            // The first pass takes the kinds in order. The second takes all 700 in a scattered
            // order, as 37 and 700 have no common factor. The third goes round the first nine
            // again and again.
            const int kind = turn == 1 ? (i * 37) % 700 : i % (turn == 0 ? 700 : 9);
            // Kind 25 gives 25 % 3 = 1, 30 + 8 % 8 = 30 and 40 + 1 % 8 = 41, and as 25 divides by
            // 5 it gets the blink as well: ESC[1;30;41;5m, then the letter Z.
            colours += ESC "[" + std::to_string(kind % 3) + ";" + std::to_string(30 + kind / 3 % 8) + ";" +
                       std::to_string(40 + kind / 24 % 8) + (kind % 5 == 0 ? ";5m" : "m") +
                       static_cast<char>(0x41 + kind % 26);
        }
    streams.push_back(colours);
    for (const std::string& stream : streams) {
        // The streams of this test have no names, so the first 40 bytes stand in for one.
        SCOPED_TRACE(stream.substr(0, 40));
        AnsiConsole runs;
        AnsiConsole bytes;
        runs.write(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
        bytes.write_plainly(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
        ASSERT_TRUE(capture(runs) == capture(bytes)) << screen_difference(runs.screen(), bytes.screen());
        // The screen cannot show how many rows went off the top: two runs that scroll blank rows a
        // different number of times look the same. The count is therefore compared apart.
        EXPECT_EQ(runs.rows_scrolled(), bytes.rows_scrolled());
    }
}

// Where the processor has the vector instructions, write finds the runs and colour
// changes of 64 bytes at a time: every kind of event, moved to every place in such a
// block and across its end, plays as the plain form plays it and as write does
// without them, by both rules.
TEST(AnsiConsole, VectorRunsGiveWhatThePlainFormGives)
{
    // The body strings together text, colour changes, cursor moves and mode switches, in part
    // close together and in part between long runs. What the screen should be is written nowhere;
    // three ways of playing the same bytes have to agree.
    std::string body = "AB" ESC "[1;33m" "C" ESC "[0m" ESC "[44m" "DE" ESC "[0;1;5;30;31;32;33;34m" "F";
    std::string parameters;
    // The parameter text grows by one byte each time round, as 1, 12, 12;, 12;4 and so on up to 18
    // bytes. Lengths 15 and 16 lie on either side of the longest change the console keeps. A
    // different letter after each change shows which attribute it left.
    for (int n = 0; n < 18; ++n) { // changes of every length around the longest that is kept
        parameters += n % 3 == 2 ? ';' : static_cast<char>('1' + n % 5);
        body += ESC "[" + parameters + "m" + static_cast<char>('a' + n);
    }
    // Cursor moves with missing, zero and oversized parameters, some with several parameters or
    // with =, next to sequences that do not move at all. The x after many of them marks where the
    // cursor went.
    body += ESC "[5C" "x" ESC "[C" ESC "[0C" "x" ESC "[99C" ESC "[1;1H" ESC "[100C" ESC "[;3C" ESC "[4;C" ESC "[2=C" "x" ESC "[B" ESC "[2D" "x" ESC "[99A" "x" ESC "[30B" ESC "[0D" ESC "[;D" ESC "[1;2s" ESC "[H" ESC "[7u" "x" ESC "[s" "\r\n" ESC "[u" "\t" "y\x08\x07" ESC "x" ESC ESC "[32m" ESC "[\"ab\"p" "z";
    // Colour commands that the two sets of rules take differently: the DOS driver draws the final
    // t, while the art viewer turns the four numbers into a colour. The private mark and the space
    // before q lead out of the plain digit-and-semicolon form.
    body += ESC "[0;255;0;0t" ESC "[1;0;0;255t" ESC "[38;5;196m" ESC "[48;2;0;0;200m" "t" ESC "[=1m" ESC "[1 q";
    // A run that fills a row exactly, and so wraps before its CR comes, followed by one that stops
    // ten cells short of the edge.
    body += "\r\n" + std::string(80, '\xdb') + "\r\n" + std::string(70, '\xb1') + ESC "[3A" ESC "[1;42m";
    // Runs longer than a row, first with wrap off, where they pile up in column 80, and then with
    // wrap on.
    body += ESC "[?7l" + std::string(100, 'w') + ESC "[7l" + std::string(90, 'v') + ESC "[7h" + std::string(90, 'u');
    // The same background change is met with iCE colours on and then off, so under the art
    // viewer's rules a remembered effect must not outlive the switch. The run of 20 from column 70
    // puts eleven bytes on row 12 and nine on row 13.
    body += ESC "[?33h" ESC "[105m" "i" ESC "[?33l" ESC "[105m" "j" ESC "[12;70H" + std::string(20, 'k') + "\r\n";
    // The leading o's push the body along by 0 to 66 bytes. As a block is 64 bytes, each event
    // comes to start at every offset in a block and also to lie across a block's end. The body is
    // played three times over, so its later rounds meet colour changes the console has already
    // seen.
    for (const dos::ConsoleRules rules : {dos::ConsoleRules::dos_driver, dos::ConsoleRules::art_viewer})
        for (int shift = 0; shift <= 66; ++shift) {
            SCOPED_TRACE(shift);
            const std::string stream = std::string(shift, 'o') + body + body + body;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
            AnsiConsole fast(rules);
            AnsiConsole scalar(rules);
            AnsiConsole plain(rules);
            // Has to come before the first write, so that the whole stream is played without the
            // vector instructions. On a processor that lacks them, the fast console takes this
            // same way and the two comparisons coincide.
            scalar.use_vector_runs(false);
            fast.write(bytes, stream.size());
            scalar.write(bytes, stream.size());
            plain.write_plainly(bytes, stream.size());
            ASSERT_TRUE(capture(fast) == capture(plain)) << screen_difference(fast.screen(), plain.screen());
            ASSERT_TRUE(capture(scalar) == capture(plain)) << screen_difference(scalar.screen(), plain.screen());
            EXPECT_EQ(fast.rows_scrolled(), plain.rows_scrolled());
            // Neither of these two figures is part of Played. Each of them moves under one set of
            // rules alone: the iCE setting under the art viewer's, the count of drawn sequences
            // under the DOS driver's.
            EXPECT_EQ(fast.ice_colours(), plain.ice_colours());
            EXPECT_EQ(fast.sequences_drawn_as_text(), plain.sequences_drawn_as_text());
        }
}

// After Ctrl-Z no later write shows anything, whatever it holds.
TEST(AnsiConsole, NothingAfterCtrlZ)
{
    AnsiConsole console;
    // Leaves a sequence open on purpose. If the console went on after the Ctrl-Z, the C that
    // begins the later bytes would finish ESC[5C and move the cursor five columns, or else be
    // drawn.
    const std::string before = "AB" ESC "[5";
    console.write(reinterpret_cast<const std::uint8_t*>(before.data()), before.size());
    const std::uint8_t end = 0x1A;
    console.write(&end, 1);
    const Played ended = capture(console);
    const std::string after = "C" ESC "[2J" ESC "[44mxyz\r\n";
    console.write(reinterpret_cast<const std::uint8_t*>(after.data()), after.size());
    EXPECT_TRUE(capture(console) == ended);
    EXPECT_TRUE(console.ended());
    // An empty write with a null pointer is allowed and must leave the ended console as it is.
    console.write(nullptr, 0);
    EXPECT_TRUE(capture(console) == ended);
}

// Every SGR value 0-255 from several attributes, against the rules written out.
TEST(AnsiConsole, EveryGraphicRenditionValue)
{
    // The reference for one parameter of m. Bits 0-2 of the attribute are the foreground, bit 3 is
    // bright, bits 4-6 are the background and bit 7 is blink. The masks show what a value keeps:
    // F8h replaces the foreground only, 8Fh the background only, and 88h keeps just bright and
    // blink. The return type is spelled out because the branches yield both int and uint8_t.
    auto rule = [&](int value, std::uint8_t a) -> std::uint8_t {
        if (value == 0) return 0x07;
        if (value == 1) return a | 0x08;
        if (value == 4) return (a & 0xF8) | 0x01;
        if (value == 5) return a | 0x80;
        if (value == 7) return (a & 0x88) | 0x70;
        if (value == 8) return a & 0x88;
        // ANSI numbers the colours with red and blue the other way round from the PC, hence the
        // conversion. Value 31 from 0Fh: 0Fh AND F8h is 08h, ANSI red is PC colour 4, and the
        // result is 0Ch.
        if (value >= 30 && value <= 37) return (a & 0xF8) | dos::pc_colour_of_ansi(static_cast<std::uint8_t>(value - 30));
        // The shift binds tighter than the OR, so only the colour is moved up. Value 44 from 07h
        // gives 07h OR 10h, which is 17h.
        if (value >= 40 && value <= 47) return (a & 0x8F) | dos::pc_colour_of_ansi(static_cast<std::uint8_t>(value - 40)) << 4;
        return a;
    };
    // Starting attributes chosen so that a bit wrongly kept or wrongly cleared shows: from all
    // bits clear to all bits set. The last one builds up as 87h after the 5, 82h after the 32 and
    // D2h after the 45.
    const struct {
        std::string setup;
        std::uint8_t attribute;
    } starts[] = {
        {"", 0x07},
        {ESC "[8m", 0x00},
        {ESC "[1;7m", 0x78},
        {ESC "[1;5;37;47m", 0xFF},
        {ESC "[5;32;45m", 0xD2},
    };
    for (const auto& start : starts) {
        // Checks the starting point first, since the rule is applied to the attribute written in
        // the table and not to the one the console reached.
        ASSERT_EQ(play(start.setup).attribute, start.attribute);
        for (int value = 0; value < 256; ++value) {
            const Played got = play(start.setup + ESC "[" + std::to_string(value) + "m");
            EXPECT_EQ(got.attribute, rule(value, start.attribute))
                << "value " << value << " from " << int(start.attribute);
            // The same value written 256 higher is the same byte.
            EXPECT_EQ(play(start.setup + ESC "[" + std::to_string(value + 256) + "m").attribute,
                      got.attribute);
        }
    }
}

// Every first parameter of h and l: 7 is the wrap flag, 0-6 and 13-19 clear the
// screen to 07h and home the cursor, the rest change nothing.
TEST(AnsiConsole, EveryModeParameter)
{
    // Each part of the setup makes one effect visible: the letters show a clear, position 5;5
    // shows a homing, and the red foreground shows that a mode change clears in 07h and not in the
    // current attribute.
    const std::string setup = "AB" ESC "[31m" ESC "[5;5H";
    const ScreenImage drawn = play(setup).screen;
    for (const char final_byte : {'h', 'l'}) {
        for (int mode = 0; mode < 256; ++mode) {
            SCOPED_TRACE(std::string(1, final_byte) + " " + std::to_string(mode));
            const Played got = play(setup + ESC "[" + std::to_string(mode) + final_byte);
            const bool video_mode = mode <= 6 || (mode >= 13 && mode <= 19);
            // Holds for all 512 sequences: even the modes that clear the screen in 07h leave the
            // current attribute alone.
            EXPECT_EQ(got.attribute, 0x04);
            // Wrap is on from the start, so of all these sequences only l with 7 can be seen to
            // change it.
            EXPECT_EQ(got.wrap, mode == 7 ? final_byte == 'h' : true);
            if (video_mode) {
                EXPECT_TRUE(got.screen == expected_screen(0x07, {}));
                EXPECT_EQ(got.row, 1);
                EXPECT_EQ(got.column, 1);
            } else {
                EXPECT_TRUE(got.screen == drawn);
                EXPECT_EQ(got.row, 5);
                EXPECT_EQ(got.column, 5);
            }
        }
    }
}

// Every byte as the final of a sequence: the table's finals act, digits and the
// separators keep collecting, and every other byte goes to character output.
TEST(AnsiConsole, EveryFinalByteIsDefined)
{
    const std::string known_finals = "ABCDHfJKmsuhlnRpq";
    const std::string collecting = "0123456789;=?\"'";
    // Of the 256 bytes, 33 are passed over: 17 finals that act, 15 bytes that go on collecting,
    // and Ctrl-Z, which ends the output. The other 223 are judged against the same byte sent
    // outside a sequence, so CR, LF, BS and TAB are expected to act here and letters to be drawn.
    for (int byte = 0; byte < 256; ++byte) {
        const char b = static_cast<char>(byte);
        if (byte == 0x1A || collecting.find(b) != std::string::npos)
            continue;
        if (known_finals.find(b) != std::string::npos)
            continue; // their effects are the cases above
        SCOPED_TRACE(byte);
        // From (2,2), so that a motion or a clear would show.
        const std::string setup = ESC "[2;2H";
        const Played got = play(setup + ESC "[" + b);
        if (byte == 0x1B) {
            // Drawn, where as a plain byte it would start a sequence.
            EXPECT_TRUE(got.screen == expected_screen(0x07, {{2, 2, ESC, 0x07}}));
            EXPECT_EQ(got.row, 2);
            EXPECT_EQ(got.column, 3);
        } else {
            // The same as the byte written on its own.
            EXPECT_TRUE(got == play(setup + b));
        }
    }
}

// Every scroll counts, however it comes about; moves and clears do not.
TEST(AnsiConsole, RowsScrolledOffTheTop)
{
    // Each stream comes with the number of rows it should push off the top. 30 line feeds use 24
    // to reach row 25 and scroll 6 times; the clear homes the cursor, and 25 more scroll once,
    // which makes 7. With wrap on, 2000 bytes fill all 25 * 80 cells, and the last one wraps and
    // scrolls once.
    const struct {
        const char* name;
        std::string stream;
        long long rows;
    } rows_scrolled[] = {
        {"24 line feeds reach row 25", repeat("\n", 24), 0},
        {"each line feed on row 25", repeat("\n", 24 + 7), 7},
        {"a full screen wraps past the last cell", repeat("x", 2000), 1},
        {"wrap off holds the cursor", ESC "[7l" + repeat("x", 2000), 0},
        {"a TAB on the last cell", ESC "[25;80H\t", 1},
        {"moves stop at the edge", ESC "[99B" ESC "[99;1H" ESC "[25;1H", 0},
        {"a clear keeps the count", repeat("\n", 30) + ESC "[2J" + repeat("\n", 25), 7},
        {"nothing after Ctrl-Z", repeat("\n", 25) + CTRL_Z + repeat("\n", 9), 1},
    };
    for (const auto& c : rows_scrolled) {
        AnsiConsole console;
        console.write(reinterpret_cast<const std::uint8_t*>(c.stream.data()), c.stream.size());
        EXPECT_EQ(console.rows_scrolled(), c.rows) << c.name;
    }
}

// Numbered lines, one per row, however many have scrolled off: the last 24 in order
// above a blank row 25.
TEST(AnsiConsole, ScrolledRowsStayInOrder)
{
    // Pads the number to three digits by way of the added thousand: 7 becomes 1007, then 007. This
    // works up to 999.
    const auto numbered = [](int n) { return "row " + std::to_string(1000 + n).substr(1); };
    std::string stream;
    // Replays the growing stream from the start for each length. The 130 lines scroll 106 times,
    // more than the 25 rows the screen's place can move down in its storage, so moving the screen
    // back to the first stored row is covered several times.
    for (int lines = 1; lines <= 130; ++lines) {
        stream += numbered(lines) + "\r\n";
        std::vector<CellRun> cells;
        for (int n = std::max(1, lines - 23); n <= lines; ++n)
            cells.push_back({n - std::max(0, lines - 24), 1, numbered(n), 0x07});
        const Played got = play(stream);
        ASSERT_EQ(got.screen, expected_screen(0x07, cells))
            << lines << " lines:" << screen_difference(got.screen, expected_screen(0x07, cells));
    }
}

// A sequence far longer than the parameter buffer leaves memory alone and acts on
// the first 31 parameters and the last one.
TEST(AnsiConsole, HugeSequenceStaysInItsBuffer)
{
    // The first 31 slots keep their 1, while all later parameters go through the last slot, where
    // 31 is left at the end. Bright and then red gives 0Fh and 0Ch. If the late ones were dropped
    // instead, the result would stay 0Fh.
    EXPECT_EQ(play(ESC "[" + repeat("1;", 100000) + "31m").attribute, 0x0C);
    EXPECT_EQ(play(ESC "[" + repeat("0;", 100000) + "44m").attribute, 0x17);
    // Each of the quoted bytes is a parameter, so this overruns the slots as well. An x is 120,
    // which m ignores, and the A is drawn in 07h.
    EXPECT_EQ(play(ESC "[\"" + repeat("x", 100000) + "\"mA").screen,
              expected_screen(0x07, {{1, 1, "A", 0x07}}));
}

// ---- art_viewer rules ----

using dos::ConsoleRules;

// Carries the iCE setting beside the Played, because under the art viewer's rules the stream
// itself can switch it.
struct ArtPlayed {
    Played played;
    bool ice;
};

// The one play helper for the art viewer's rules: whole by default, in pieces when cuts are given,
// and by the plain form when asked. The cuts follow the same rule as in play_in_pieces, rising and
// within the stream.
ArtPlayed play_art(const std::string& stream, bool ice_at_start = false,
                   const std::vector<std::size_t>& cuts = {}, bool plainly = false)
{
    AnsiConsole console(ConsoleRules::art_viewer);
    // Set before the first byte, as a caller with a setting from outside the text would do; the
    // stream may still change it later.
    console.set_ice_colours(ice_at_start);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    std::size_t from = 0;
    // Plays the bytes from where the last call stopped up to the given offset and moves on, so the
    // pieces join up without gap or overlap whichever form draws them.
    auto write = [&](std::size_t to) {
        if (plainly)
            console.write_plainly(bytes + from, to - from);
        else
            console.write(bytes + from, to - from);
        from = to;
    };
    for (std::size_t cut : cuts)
        write(cut);
    write(stream.size());
    return {capture(console), console.ice_colours()};
}

// Like Case but for the art viewer's rules. The two iCE fields stand before blank and wrap, so an
// entry that sets either of those has to give both iCE values first; the entries are filled in by
// position.
struct ArtCase {
    const char* name;
    std::string stream;
    int row;
    int column;
    std::uint8_t attribute;
    std::vector<CellRun> cells;
    bool ice_at_start = false;
    bool ice = false; // afterwards
    std::uint8_t blank = 0x07;
    bool wrap = true;
};

// Streams that the art viewer's rules take in their own way, and a few that should act as before.
// An example of a background without iCE colours: ESC[5m gives 87h, and colour 12 of the table is
// bright blue, of which only the dark half, 1, fits in bits 4-6. The blink bit stays as it was,
// and the result is 97h. With iCE colours on, the same colour sets the top bit itself and reaches
// 97h from 07h.
std::vector<ArtCase> art_cases()
{
    return {
        // ---- finals the console does not act on: dropped whole ----
        {"an unknown final", "A" ESC "[5xB"s, 1, 3, 0x07, {{1, 1, "AB", 0x07}}},
        {"an unknown final without parameters", ESC "[M" "A"s, 1, 2, 0x07, {{1, 1, "A", 0x07}}},
        {"F, Z and @ are no commands here", ESC "[2F" ESC "[Z" ESC "[3@" "A"s, 1, 2, 0x07,
         {{1, 1, "A", 0x07}}},
        {"n, R, p and q as with the DOS driver", "A" ESC "[6n" ESC "[1;1R" ESC "[2q" ESC "[0;68p"s, 1,
         2, 0x07, {{1, 1, "A", 0x07}}},
        {"intermediate bytes drop a known final", ESC "[1 q" ESC "[2$m" ESC "[3 C" "A"s, 1, 2,
         0x07, {{1, 1, "A", 0x07}}},
        {"quotes are intermediate bytes, no string", ESC "[0;\"dir\"p"s, 1, 5, 0x07,
         {{1, 1, "ir\"p", 0x07}}},
        {"a parameter byte after an intermediate ends the sequence, drawn", ESC "[ 1m"s, 1, 3,
         0x07, {{1, 1, "1m", 0x07}}},
        {"CR ends a sequence and acts", "AB" ESC "[1\r"s, 1, 1, 0x07, {{1, 1, "AB", 0x07}}},
        {"ESC inside a sequence is drawn", ESC "[" ESC "[5C"s, 1, 5, 0x07,
         {{1, 1, ESC "[5C", 0x07}}},
        {"a high byte ends a sequence, drawn", ESC "[1\xdb"s, 1, 2, 0x07, {{1, 1, "\xdb", 0x07}}},
        {"a sequence cut by the end draws nothing", "AB" ESC "[1;3"s, 1, 3, 0x07,
         {{1, 1, "AB", 0x07}}},
        {"an intermediate cut by the end draws nothing", "AB" ESC "[1 "s, 1, 3, 0x07,
         {{1, 1, "AB", 0x07}}},

        // ---- operating-system commands ----
        {"a hyperlink is dropped, its text kept",
         ESC "]8;;http://example.com/" ESC "\\" "link" ESC "]8;;" ESC "\\" "!"s, 1, 6, 0x07,
         {{1, 1, "link!", 0x07}}},
        {"BEL ends a command", ESC "]0;a title\aX"s, 1, 2, 0x07, {{1, 1, "X", 0x07}}},
        {"controls inside a command do nothing", ESC "]2;a\r\n\b\tb\aX"s, 1, 2, 0x07,
         {{1, 1, "X", 0x07}}},
        {"an ESC not followed by \\ ends it and starts a sequence", ESC "]2;abc" ESC "[5CX"s, 1, 7,
         0x07, {{1, 6, "X", 0x07}}},
        {"a command cut by the end draws nothing", "AB" ESC "]8;;http://ex"s, 1, 3, 0x07,
         {{1, 1, "AB", 0x07}}},
        {"ESC \\ alone is as with the DOS driver", ESC "\\"s, 1, 2, 0x07, {{1, 1, "\\", 0x07}}},

        // ---- parameters ----
        {"a number stops at 255", ESC "[300C"s, 1, 80, 0x07, {}},
        {"a row past 255 is still past 25", ESC "[3;3H" ESC "[1000;5H"s, 3, 3, 0x07, {}},
        {"a column past 255 becomes 80", ESC "[5;1000H"s, 5, 80, 0x07, {}},
        {"'?' marks a private mode: ?7l wraps off", ESC "[?7l"s, 1, 1, 0x07, {}, false, false,
         0x07, false},
        {"a private mode that is no video mode", "AB" ESC "[?1h" ESC "[?25l"s, 1, 3, 0x07,
         {{1, 1, "AB", 0x07}}},
        {"'=' before a video mode still clears", "AB" ESC "[=3h"s, 1, 1, 0x07, {}},

        // ---- bright colours ----
        {"90-97 bright foregrounds", ESC "[90mA" ESC "[91mB" ESC "[94mC" ESC "[97mD"s, 1, 5, 0x0F,
         {{1, 1, "A", 0x08}, {1, 2, "B", 0x0C}, {1, 3, "C", 0x09}, {1, 4, "D", 0x0F}}},
        {"100-107 bright backgrounds, the top bit", ESC "[100mA" ESC "[101mB" ESC "[106mC"s, 1, 4,
         0xB7, {{1, 1, "A", 0x87}, {1, 2, "B", 0xC7}, {1, 3, "C", 0xB7}}},
        {"40-47 keep the top bit", ESC "[104;42m"s, 1, 1, 0xA7, {}},

        // ---- the 256-colour table ----
        {"38;5 system colours", ESC "[38;5;1mA" ESC "[38;5;9mB" ESC "[38;5;11mC" ESC "[38;5;8mD"s,
         1, 5, 0x08, {{1, 1, "A", 0x04}, {1, 2, "B", 0x0C}, {1, 3, "C", 0x0E}, {1, 4, "D", 0x08}}},
        {"38;5 the cube to the nearest", ESC "[38;5;196mA" ESC "[38;5;21mB" ESC "[38;5;226mC"
         ESC "[38;5;130mD"s, 1, 5, 0x06,
         // 255,0,0 red; 0,0,255 blue; 255,255,0 yellow; 175,95,0 brown
         {{1, 1, "A", 0x04}, {1, 2, "B", 0x01}, {1, 3, "C", 0x0E}, {1, 4, "D", 0x06}}},
        {"38;5 greys to the nearest", ESC "[38;5;232mA" ESC "[38;5;240mB" ESC "[38;5;248mC"
         ESC "[38;5;255mD"s, 1, 5, 0x0F,
         // 8 black, 88 dark grey, 168 light grey, 238 white
         {{1, 1, "A", 0x00}, {1, 2, "B", 0x08}, {1, 3, "C", 0x07}, {1, 4, "D", 0x0F}}},
        {"38;5 takes the bright bit with the colour", ESC "[1;38;5;2m"s, 1, 1, 0x02, {}},
        {"48;5 a dark background", ESC "[48;5;4m"s, 1, 1, 0x17, {}},
        {"48;5 a bright background without iCE colours: its dark half", ESC "[5m" ESC "[48;5;12m"s,
         1, 1, 0x97, {}},
        {"48;5 a bright background with iCE colours", ESC "[48;5;12m"s, 1, 1, 0x97, {}, true, true},
        {"48;5 a dark background with iCE colours clears the top bit", ESC "[5;48;5;1m"s, 1, 1,
         0x47, {}, true, true},
        {"38;5;N among other parameters", ESC "[1;38;5;196;44;5m"s, 1, 1, 0x94, {}},
        {"38;5 without its colour sets nothing", ESC "[31;38;5m"s, 1, 1, 0x04, {}},
        {"38 alone sets nothing", ESC "[31;38m"s, 1, 1, 0x04, {}},
        {"38 of another kind passes over the kind", ESC "[38;3;1m"s, 1, 1, 0x0F, {}},
        {"38:5:N with colons", ESC "[38:5:9m"s, 1, 1, 0x0C, {}},

        // ---- 24-bit colours ----
        {"38;2 to the nearest", ESC "[38;2;255;85;85mA" ESC "[38;2;170;85;0mB" ESC "[38;2;100;100;100mC"s,
         1, 4, 0x08, {{1, 1, "A", 0x0C}, {1, 2, "B", 0x06}, {1, 3, "C", 0x08}}},
        {"48;2 a dark background", ESC "[48;2;0;0;170m"s, 1, 1, 0x17, {}},
        {"48;2 a bright background without iCE colours", ESC "[48;2;85;85;255m"s, 1, 1, 0x17, {}},
        {"48;2 a bright background with iCE colours", ESC "[48;2;85;85;255m"s, 1, 1, 0x97, {}, true,
         true},
        {"38;2 cut short sets nothing", ESC "[31;38;2;255;0m"s, 1, 1, 0x04, {}},
        {"38:2::R:G:B with a colour space", ESC "[38:2::255:0:0m"s, 1, 1, 0x04, {}},
        {"38:2:R:G:B without one", ESC "[38:2:0:170:0m"s, 1, 1, 0x02, {}},
        {"ESC[1;R;G;Bt a foreground", ESC "[1;255;255;85tA"s, 1, 2, 0x0E, {{1, 1, "A", 0x0E}}},
        {"ESC[0;R;G;Bt a background", ESC "[0;170;0;0tA"s, 1, 2, 0x47, {{1, 1, "A", 0x47}}},
        {"ESC[0;R;G;Bt bright with iCE colours", ESC "[0;255;255;255t"s, 1, 1, 0xF7, {}, true, true},
        {"ESC[0;R;G;Bt bright without", ESC "[0;255;255;255t"s, 1, 1, 0x77, {}},
        {"ESC[2;R;G;Bt sets nothing", ESC "[2;255;0;0tA"s, 1, 2, 0x07, {{1, 1, "A", 0x07}}},
        {"the colours of a file drawn for a 16-colour palette",
         ESC "[0;1;40;30m" ESC "[0;0;0;0t" ESC "[1;87;87;87tA"s, 1, 2, 0x08, {{1, 1, "A", 0x08}}},

        // ---- iCE colours ----
        {"?33h switches iCE colours on", ESC "[?33h"s, 1, 1, 0x07, {}, false, true},
        {"?33l switches them off", ESC "[?33l"s, 1, 1, 0x07, {}, true, false},
        {"33h without the mark is no switch", ESC "[33h" ESC "[33l"s, 1, 1, 0x07, {}},
        {"a background after the switch", ESC "[?33h" ESC "[48;5;9m"s, 1, 1, 0xC7, {}, false, true},
        {"a background before the switch", ESC "[48;5;9m" ESC "[?33h"s, 1, 1, 0x47, {}, false, true},

        // ---- colour changes met again, with enough text after them to be taken whole ----
        {"the same change twice", ESC "[1;31mA" ESC "[0m" ESC "[1;31mB" ESC "[0m" + repeat("x", 20), 1,
         23, 0x07, {{1, 1, "A", 0x0C}, {1, 2, "B", 0x0C}, {1, 3, repeat("x", 20), 0x07}}},
        {"the same background before and after the switch to iCE colours",
         ESC "[48;5;12mA" ESC "[?33h" ESC "[48;5;12mB" ESC "[?33l" ESC "[48;5;12mC" + repeat("x", 20),
         // without iCE colours the top bit is blink, and a background leaves it as it was
         1, 24, 0x97, {{1, 1, "A", 0x17}, {1, 2, "B", 0x97}, {1, 3, "C", 0x97}, {1, 4, repeat("x", 20), 0x97}}},
        {"the same 24-bit background twice", ESC "[0;170;0;0tA" ESC "[0m" ESC "[0;170;0;0tB" + repeat("x", 20),
         1, 23, 0x47, {{1, 1, "A", 0x47}, {1, 2, "B", 0x47}, {1, 3, repeat("x", 20), 0x47}}},
        {"a change of 16 bytes and more is taken by the parser",
         ESC "[0;1;33;44;5;7;1;31mA" ESC "[0;1;33;44;5;7;1;31mB" + repeat("x", 20), 1, 23, 0xFC,
         {{1, 1, "AB" + repeat("x", 20), 0xFC}}},
    };
}

// The counterpart of the table test for the DOS driver. The iCE setting is judged too, since a
// stream may have to leave it as it was given or switch it.
TEST(AnsiConsoleArt, StreamGivesCellsCursorAndColours)
{
    for (const ArtCase& c : art_cases()) {
        SCOPED_TRACE(c.name);
        const ArtPlayed got = play_art(c.stream, c.ice_at_start);
        const ScreenImage want = expected_screen(c.blank, c.cells);
        EXPECT_TRUE(got.played.screen == want) << screen_difference(got.played.screen, want);
        EXPECT_EQ(got.played.row, c.row);
        EXPECT_EQ(got.played.column, c.column);
        // Cast to int so that a failure prints numbers rather than characters.
        EXPECT_EQ(int(got.played.attribute), int(c.attribute));
        EXPECT_EQ(got.played.wrap, c.wrap);
        EXPECT_EQ(got.ice, c.ice);
    }
}

// In any split, and with every byte of a text run drawn by itself.
TEST(AnsiConsoleArt, EverySplitGivesTheSameResult)
{
    // The streams here are short, so every cut is tried without a step. The start value of the iCE
    // setting is passed on each time; otherwise a case that starts with iCE colours on would
    // differ for that reason alone.
    for (const ArtCase& c : art_cases()) {
        SCOPED_TRACE(c.name);
        const ArtPlayed whole = play_art(c.stream, c.ice_at_start);
        for (std::size_t cut = 0; cut <= c.stream.size(); ++cut) {
            const ArtPlayed split = play_art(c.stream, c.ice_at_start, {cut});
            ASSERT_TRUE(split.played == whole.played && split.ice == whole.ice) << "split at " << cut;
        }
        std::vector<std::size_t> every_byte;
        for (std::size_t cut = 1; cut < c.stream.size(); ++cut)
            every_byte.push_back(cut);
        const ArtPlayed bytes = play_art(c.stream, c.ice_at_start, every_byte);
        ASSERT_TRUE(bytes.played == whole.played && bytes.ice == whole.ice) << "a byte at a time";
        const ArtPlayed plain = play_art(c.stream, c.ice_at_start, {}, true);
        ASSERT_TRUE(plain.played == whole.played) << "drawn plainly";
    }
}

// Every byte after ESC [ and a parameter: the finals the console acts on act, every
// other final drops the sequence, the other bytes of the syntax go on with it, and
// every byte that cannot be in a sequence goes to character output as with the DOS
// driver.
TEST(AnsiConsoleArt, EveryByteAfterAParameter)
{
    // The finals with an effect of their own under these rules. Here n, R, p and q are not
    // excepted: they are dropped like any other unknown final, and the loop checks that.
    const std::string acted_on = "ABCDHfJKmsuhlt";
    const std::string setup = ESC "[2;2H";
    // What a dropped sequence has to leave: cursor at 2;2 on a blank screen. From that place a
    // stray move, clear or drawn byte would show.
    const Played before = play_art(setup).played;
    for (int byte = 0; byte < 256; ++byte) {
        const char b = static_cast<char>(byte);
        if (byte == 0x1A || acted_on.find(b) != std::string::npos)
            continue;
        SCOPED_TRACE(byte);
        const Played got = play_art(setup + ESC "[1" + b).played;
        // The branches follow the byte ranges of the syntax. For an intermediate byte, the m that
        // follows is swallowed with the sequence; had it acted, the Z after it would be bright,
        // and had the sequence not ended there, the Z would be missing. The last branch takes the
        // remaining controls and everything from 7Fh up.
        if (byte >= 0x40 && byte <= 0x7E) {
            EXPECT_TRUE(got == before);
        } else if (byte >= 0x30 && byte <= 0x3F) {
            // Still among the parameters: an unknown final drops the lot.
            EXPECT_TRUE(play_art(setup + ESC "[1" + b + "x").played == before);
        } else if (byte >= 0x20 && byte <= 0x2F) {
            // An intermediate: even m is then no command the console knows.
            EXPECT_TRUE(play_art(setup + ESC "[1" + b + "mZ").played == play_art(setup + "Z").played);
        } else if (byte == 0x1B) {
            // Inside a sequence an ESC is drawn and does not start a new one, so it cannot be
            // compared with the plain byte, which would begin an escape.
            EXPECT_TRUE(got.screen == expected_screen(0x07, {{2, 2, ESC, 0x07}}));
        } else {
            EXPECT_TRUE(got == play_art(setup + b).played);
        }
    }
}

// With the DOS driver's rules, the sequences it draws as text that a console of
// today takes whole are counted, for the note that names the other rules.
TEST(AnsiConsole, CountsSequencesDrawnAsText)
{
    // A sequence counts once, at the byte that ended it by being drawn. ESC[1;2 q counts for the
    // space, and the q after it is ordinary text. Ended by CR, LF, ESC or a high byte, a sequence
    // does not count, and neither do those the driver acts on or consumes. After Ctrl-Z nothing is
    // counted.
    const struct {
        std::string stream;
        long long count;
    } counts[] = {
        {ESC "[0;1;2;3t"s, 1},
        {ESC "[0;1;2;3t" ESC "[1;4;5;6t" ESC "[x"s, 3},
        {ESC "[M" ESC "[2F"s, 2},
        {ESC "[1;2 q"s, 1},
        {ESC "]8;;http://x" ESC "\\" "link"s, 1},
        {"plain text" ESC "[5C" ESC "[1;31m" ESC "[?7l" ESC "[6n\r\n"s, 0},
        {ESC "[1\r" ESC "[2\n" ESC "[\xdb" ESC "[" ESC "[C"s, 0},
        {ESC "[0;68;\"dir\";13p"s, 0},
        {ESC "[5x" CTRL_Z ESC "[5x"s, 1},
    };
    for (const auto& c : counts) {
        AnsiConsole console;
        console.write(reinterpret_cast<const std::uint8_t*>(c.stream.data()), c.stream.size());
        EXPECT_EQ(console.sequences_drawn_as_text(), c.count) << c.stream;
        // The same streams with the other rules: they have to leave the counter at 0, as it
        // belongs to the DOS driver's rules.
        AnsiConsole art(ConsoleRules::art_viewer);
        art.write(reinterpret_cast<const std::uint8_t*>(c.stream.data()), c.stream.size());
        EXPECT_EQ(art.sequences_drawn_as_text(), 0) << c.stream;
    }
}

// The nearest of the sixteen: each of them is its own, and every colour of the
// 256-colour table and a spread of 24-bit ones are no nearer to any other.
TEST(NearestPcColour, NoOtherColourIsNearer)
{
    for (std::uint8_t pc = 0; pc < 16; ++pc)
        EXPECT_EQ(dos::nearest_pc_colour(dos::pc_colour_rgb[pc]), pc);
    // The square of the distance is enough, since it orders colours as the distance itself does.
    // The differences are taken as int and may be negative, and the largest sum, 3 * 255 * 255 =
    // 195075, fits easily.
    const auto distance = [](dos::Rgb a, dos::Rgb b) {
        const int r = a.red - b.red, g = a.green - b.green, bl = a.blue - b.blue;
        return r * r + g * g + bl * bl;
    };
    std::vector<dos::Rgb> colours;
    for (int n = 0; n < 256; ++n)
        colours.push_back(dos::colour_table_256(static_cast<std::uint8_t>(n)));
    // The steps divide 255, so both ends of each channel are included: 16 reds, 18 greens and 6
    // blues make 1728 colours, on top of the 256 of the table.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 51)
                colours.push_back({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b)});
    // Compares with all sixteen by less-or-equal, so where two PC colours are equally near, either
    // one is accepted.
    for (const dos::Rgb colour : colours) {
        const std::uint8_t nearest = dos::nearest_pc_colour(colour);
        for (std::uint8_t pc = 0; pc < 16; ++pc)
            ASSERT_LE(distance(colour, dos::pc_colour_rgb[nearest]), distance(colour, dos::pc_colour_rgb[pc]));
    }
    // The table's first sixteen are the PC colours in ANSI order.
    for (std::uint8_t ansi = 0; ansi < 8; ++ansi) {
        // Entry 1, ANSI red, is PC colour 4, and entry 9, its bright form, is 4 OR 8 = 12.
        EXPECT_EQ(dos::nearest_of_colour_table[ansi], dos::pc_colour_of_ansi(ansi));
        EXPECT_EQ(dos::nearest_of_colour_table[ansi + 8], dos::pc_colour_of_ansi(ansi) | 0x08);
    }
}

// ---- real files ----

std::string read_bytes(const std::filesystem::path& path)
{
    // Opened as binary because the streams hold CR, LF and Ctrl-Z bytes that a text mode may alter
    // or stop at. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path corpus_ans()
{
    return std::filesystem::path(SUITE_CORPUS_DIR) / "ans";
}

TEST(AnsiConsoleCorpus, SmallFilesGiveTheirScreens)
{
    // A missing corpus skips the test instead of failing it, so the suite can also run where the
    // files are not installed.
    if (!std::filesystem::is_directory(corpus_ans()))
        GTEST_SKIP() << "no corpus at " << corpus_ans();
    const struct {
        const char* file;
        int row;
        int column;
        std::uint8_t attribute;
        std::vector<CellRun> cells;
        std::uint8_t blank;
    } files[] = {
        // ESC[?33h is no mode of this console and is ignored.
        {"edge-cases/blink.ans", 2, 1, 0x07,
         {{1, 1, "T", 0x08}, {1, 2, "E", 0x9F}, {1, 3, "S", 0x11}, {1, 4, "T", 0x26}}, 0x07},
        // ESC[K clears the rest of row 1 in 08h.
        {"edge-cases/clearline-0.ans", 2, 1, 0x07,
         {{1, 1, "T", 0x08}, {1, 2, "E", 0x9F}, {1, 3, "S", 0x11}, {1, 4, "T", 0x26},
          {1, 5, std::string(76, ' '), 0x08}},
         0x07},
        // ESC[2F is no sequence here: it shows F, then ESC[J clears in 11h.
        {"edge-cases/clearscreen-0.ans", 2, 1, 0x26, {{1, 1, "T", 0x26}}, 0x11},
    };
    // Gathers the files that could not be compared, each with its reason. The test can then go on
    // with the others and still report what was left out.
    testing_support::Unjudged unjudged;
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        if (!std::filesystem::is_regular_file(corpus_ans() / f.file)) {
            unjudged.add(corpus_ans() / f.file, "not in this copy of the corpus");
            continue;
        }
        const Played got = play(read_bytes(corpus_ans() / f.file));
        const ScreenImage want = expected_screen(f.blank, f.cells);
        EXPECT_TRUE(got.screen == want) << screen_difference(got.screen, want);
        EXPECT_EQ(got.row, f.row);
        EXPECT_EQ(got.column, f.column);
        EXPECT_EQ(got.attribute, f.attribute);
    }
    // Asked with the number of files in the table: if not one of them was judged, the test is
    // marked as skipped, as a pass would claim something that was not checked. Otherwise the ones
    // left out are just told.
    if (unjudged.none_judged(std::size(files)))
        GTEST_SKIP() << unjudged.text();
    unjudged.tell();
}

// No expected screens are needed for these files: each is played whole, and that result is held
// against the same bytes in pieces and by the plain form, under both sets of rules.
TEST(AnsiConsoleCorpus, EveryFileTheSameInAnySplit)
{
    if (!std::filesystem::is_directory(corpus_ans()))
        GTEST_SKIP() << "no corpus at " << corpus_ans();
    int files = 0;
    for (const auto& file : testing_support::corpus_files(corpus_ans())) {
        ++files;
        SCOPED_TRACE(file.string());
        const std::string bytes = read_bytes(file);
        const Played whole = play(bytes);
        // The cursor has to be on the screen at the end of any file, whatever bytes it holds.
        EXPECT_GE(whole.row, 1);
        EXPECT_LE(whole.row, 25);
        EXPECT_GE(whole.column, 1);
        EXPECT_LE(whole.column, 80);
        std::vector<std::size_t> cuts;
        // The step depends on the cut itself: 1, 3, 7, 8, 10, 14, 15 and so on, giving pieces of
        // one, two and four bytes in turn. The pieces are short enough to break nearly every
        // sequence somewhere, in a single extra play per file.
        for (std::size_t cut = 1; cut < bytes.size(); cut += 1 + cut % 7)
            cuts.push_back(cut);
        EXPECT_TRUE(play_in_pieces(bytes, cuts) == whole);
        EXPECT_TRUE(play_plainly(bytes) == whole) << "runs by row against bytes one by one";
        // A file with a Ctrl-Z ends there.
        EXPECT_EQ(whole.ended, bytes.find('\x1a') != std::string::npos);
        // A separate yardstick, since the same file may well look different under these rules; iCE
        // colours are off at the start in all three plays.
        const ArtPlayed art = play_art(bytes);
        EXPECT_TRUE(play_art(bytes, false, cuts).played == art.played) << "art viewer's rules";
        EXPECT_TRUE(play_art(bytes, false, {}, true).played == art.played) << "art viewer's rules";
    }
    // A directory that exists but holds no file would otherwise pass with nothing compared.
    if (files == 0)
        GTEST_SKIP() << "no file under " << corpus_ans();
}

} // namespace
