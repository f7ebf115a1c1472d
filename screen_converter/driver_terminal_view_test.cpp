// The terminal view and its glyph table, checked against a model terminal.
#include "screen_converter/console_output.h"
#include "dos_runtime/cp437_glyphs.h"
#include "screen_converter/testing/driver_terminal_model.h"
#include "screen_converter/terminal_view.h"

#include "dos_runtime/ansi_console.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using dos::cp437_glyph;
using veldran::picture_size;
using veldran::TerminalSize;
using veldran::TerminalView;
using veldran::testing_model::TerminalModel;

class StringOutput : public veldran::TerminalOutput {
public:
    void write(const char* bytes, std::size_t count) override { text.append(bytes, count); }
    std::string take() { return std::exchange(text, {}); }
    std::string text;
};

void play(dos::AnsiConsole& console, const std::string& bytes)
{
    console.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Code points of a UTF-8 string, or an empty vector when it is not valid UTF-8.
std::vector<std::uint32_t> code_points(const std::string& s)
{
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<std::uint8_t>(s[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (n == 0 || i + n > s.size())
            return {};
        std::uint32_t cp = n == 1 ? lead : lead & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<std::uint8_t>(s[i + k]) & 0xC0) != 0x80)
                return {};
            cp = cp << 6 | (static_cast<std::uint8_t>(s[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

TEST(Cp437Glyphs, EveryByteIsOnePrintableCodePointAndOnlyNulRepeatsTheSpace)
{
    std::set<std::string> seen;
    for (int byte = 0; byte < 256; ++byte) {
        const std::string glyph = cp437_glyph(static_cast<std::uint8_t>(byte));
        const std::vector<std::uint32_t> cps = code_points(glyph);
        ASSERT_EQ(cps.size(), 1u) << "byte " << byte;
        EXPECT_TRUE(cps[0] >= 0x20 && cps[0] != 0x7F && !(cps[0] >= 0x80 && cps[0] < 0xA0))
            << "byte " << byte << " maps to a control code point";
        if (byte != 0) {
            EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte << " repeats " << glyph;
        }
    }
}

TEST(Cp437Glyphs, KnownGlyphs)
{
    const struct { std::uint8_t byte; const char* glyph; } rows[] = {
        {0x00, " "}, {0x01, "☺"}, {0x02, "☻"}, {0x0A, "◙"}, {0x1A, "→"}, {0x1B, "←"},
        {0x41, "A"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0xB0, "░"}, {0xC9, "╔"}, {0xDB, "█"},
        {0xE1, "ß"}, {0xFE, "■"}, {0xFF, "\u00a0"},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(cp437_glyph(row.byte), row.glyph) << "byte " << int(row.byte);
}

// Random console streams: colours, motions, every byte but Ctrl-Z, scrolling.
std::string random_stream(std::mt19937& random, std::size_t pieces)
{
    static const char* fragments[] = {"\r\n", "\n", "\r", "\b", "\t", "\x1b[2J", "\x1b[K",
                                      "\x1b[5m", "\x1b[0m", "\x1b[1m", "\x1b[7m", "\x1b[s",
                                      "\x1b[u", "\x1b[?7l", "\x1b[?7h", "\x1b[25;80H"};
    std::string s;
    for (std::size_t i = 0; i < pieces; ++i) {
        switch (random() % 6) {
        case 0: s += fragments[random() % std::size(fragments)]; break;
        case 1: s += "\x1b[" + std::to_string(30 + random() % 8) + ";" +
                     std::to_string(40 + random() % 8) + "m"; break;
        case 2: s += "\x1b[" + std::to_string(1 + random() % 26) + ";" +
                     std::to_string(1 + random() % 82) + "H"; break;
        default: {
            const auto byte = static_cast<char>(random() % 256);
            if (byte != 0x1A)
                s += byte;
        }
        }
    }
    return s;
}

struct ViewRig {
    // A view of the whole screen, on a terminal 80 columns wide.
    explicit ViewRig(int terminal_rows, int start_row)
        : view(output), model(terminal_rows, start_row), start(start_row) {}
    // A view fitted to a terminal of that size, and the terminal.
    ViewRig(TerminalSize terminal, int start_row)
        : view(output, terminal), model(terminal.rows, start_row, terminal.columns), start(start_row) {}
    StringOutput output;
    TerminalView view;
    dos::AnsiConsole console;
    TerminalModel model;
    int start;
    int top() const { return start - model.scroll_count(); }

    // Plays the bytes, shows the screen and feeds the drawing to the model; returns
    // the drawing.
    std::string play_and_show(const std::string& bytes)
    {
        play(console, bytes);
        view.show(console.screen());
        std::string drawing = output.take();
        EXPECT_TRUE(model.feed(drawing)) << model.fault();
        return drawing;
    }
};

// Whatever the stream and however it is split, the terminal shows exactly the
// console after every chunk, wherever on the terminal the picture starts.
TEST(TerminalView, ShowsTheConsoleAfterEveryChunk)
{
    for (unsigned seed = 1; seed <= 24; ++seed) {
        std::mt19937 random(seed);
        const int start_row = static_cast<int>(seed % 3 == 0 ? 0 : seed % 3 == 1 ? 10 : 29);
        ViewRig rig(30, start_row);
        const std::string stream = random_stream(random, 3000);
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t n = std::min<std::size_t>(1 + random() % 700, stream.size() - at);
            rig.play_and_show(stream.substr(at, n));
            at += n;
            ASSERT_EQ(rig.model.difference(rig.console.screen(), rig.top()), "") << "seed " << seed;
        }
        rig.view.finish();
        ASSERT_TRUE(rig.model.feed(rig.output.take())) << rig.model.fault();
        EXPECT_EQ(rig.model.attribute(), -1) << "attributes not reset";
        EXPECT_EQ(rig.model.cursor_column(), 0);
        EXPECT_EQ(rig.model.cursor_row(), rig.top() + 25 < 30 ? rig.top() + 25 : 29);
        EXPECT_EQ(rig.model.difference(rig.console.screen(), rig.top()), "") << "seed " << seed;
    }
}

TEST(TerminalView, PictureKeepsOffTheLastRowAndOffTheLastColumnUpTo80)
{
    const struct { TerminalSize terminal, picture; } rows[] = {
        {{0, 0}, {0, 0}},     {{1, 80}, {0, 0}},    {{30, 1}, {0, 0}},   {{2, 2}, {1, 1}},
        {{10, 40}, {9, 39}},  {{24, 79}, {23, 78}}, {{24, 80}, {23, 79}}, {{25, 80}, {24, 79}},
        {{26, 81}, {25, 80}}, {{50, 132}, {25, 80}},
    };
    for (const auto& row : rows) {
        const TerminalSize picture = picture_size(row.terminal);
        EXPECT_EQ(picture.rows, row.picture.rows) << row.terminal.rows << "x" << row.terminal.columns;
        EXPECT_EQ(picture.columns, row.picture.columns) << row.terminal.rows << "x" << row.terminal.columns;
    }
}

// On a terminal of any size, wherever the picture starts: after every chunk the
// terminal shows exactly the part of the console that fits, nothing beside it, no
// line has wrapped, no cursor move has run into an edge and the last column (up to
// 80 columns) is untouched; at the end the cursor is on the line below the picture,
// which never scrolls.
TEST(TerminalView, FitsTheTerminalItIsShownOn)
{
    const TerminalSize sizes[] = {{10, 40}, {24, 79}, {25, 80}, {50, 132}, {2, 2}, {26, 81}};
    unsigned seed = 100;
    for (const TerminalSize terminal : sizes) {
        const TerminalSize picture = picture_size(terminal);
        for (const int start_row : {0, terminal.rows / 2, terminal.rows - 1}) {
            ++seed;
            std::mt19937 random(seed);
            ViewRig rig(terminal, start_row);
            const std::string where = std::to_string(terminal.rows) + "x" +
                                      std::to_string(terminal.columns) + " from row " +
                                      std::to_string(start_row) + ", seed " + std::to_string(seed);
            const std::string stream = random_stream(random, 2000);
            for (std::size_t at = 0; at < stream.size();) {
                const std::size_t n = std::min<std::size_t>(1 + random() % 700, stream.size() - at);
                rig.play_and_show(stream.substr(at, n));
                at += n;
                ASSERT_EQ(rig.model.difference(rig.console.screen(), rig.top(), picture.rows, picture.columns), "")
                    << where;
            }
            const int scrolls = rig.model.scroll_count();
            rig.view.finish();
            ASSERT_TRUE(rig.model.feed(rig.output.take())) << rig.model.fault();
            EXPECT_EQ(rig.model.difference(rig.console.screen(), rig.top(), picture.rows, picture.columns), "")
                << where;
            EXPECT_EQ(rig.model.wrap_count(), 0) << where;
            EXPECT_EQ(rig.model.stopped_move_count(), 0) << where;
            EXPECT_EQ(rig.model.last_column_count(), 0) << where;
            EXPECT_EQ(rig.model.scroll_count(), scrolls) << "finishing scrolled, " << where;
            EXPECT_EQ(rig.model.cursor_row(), rig.top() + picture.rows) << where;
            EXPECT_EQ(rig.model.cursor_column(), 0) << where;
            EXPECT_EQ(rig.model.attribute(), -1) << where;
        }
    }
}

TEST(TerminalView, TerminalTooSmallForACellGetsNothing)
{
    for (const TerminalSize terminal : {TerminalSize{1, 80}, TerminalSize{25, 1}}) {
        ViewRig rig(terminal, 0);
        EXPECT_EQ(rig.play_and_show("\x1b[44mHello\r\n"), "");
        rig.view.finish();
        EXPECT_EQ(rig.output.text, "");
        EXPECT_FALSE(rig.view.showing());
    }
}

// The size the terminal reports, or 80x25 for what it does not tell: a pseudo
// terminal set to each size, and a pipe, which has none.
TEST(TerminalSize, ReadFromTheTerminalWith80x25ForWhatItDoesNotTell)
{
    const int main_side = posix_openpt(O_RDWR | O_NOCTTY);
    if (main_side < 0)
        GTEST_SKIP() << "no pseudo terminal available";
    ASSERT_EQ(grantpt(main_side), 0);
    ASSERT_EQ(unlockpt(main_side), 0);
    const int terminal = open(ptsname(main_side), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    const struct { unsigned short rows, columns; TerminalSize read; } cases[] = {
        {20, 60, {20, 60}}, {50, 132, {50, 132}}, {0, 0, {25, 80}}, {0, 100, {25, 100}}, {40, 0, {40, 80}},
    };
    for (const auto& c : cases) {
        winsize window{};
        window.ws_row = c.rows;
        window.ws_col = c.columns;
        ASSERT_EQ(ioctl(main_side, TIOCSWINSZ, &window), 0);
        const TerminalSize read = veldran::terminal_size(terminal);
        EXPECT_EQ(read.rows, c.read.rows) << c.rows << "x" << c.columns;
        EXPECT_EQ(read.columns, c.read.columns) << c.rows << "x" << c.columns;
    }
    close(terminal);
    close(main_side);

    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const TerminalSize read = veldran::terminal_size(pipe_ends[1]);
    EXPECT_EQ(read.rows, 25);
    EXPECT_EQ(read.columns, 80);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
}

// The first drawing is the whole picture; after it only what changed is drawn: a
// change outside the part that fits writes nothing, one cell writes that cell, and a
// scroll, which changes every row, redraws every row.
TEST(TerminalView, RedrawsOnlyWhatChanged)
{
    const struct {
        TerminalSize terminal;
        std::string outside; // changes only cells beyond the picture ("" when it is all)
        std::string one_cell;
    } sizes[] = {
        {{30, 81}, "", "\x1b[10;40HX"},
        {{10, 40}, "\x1b[5;60HX\x1b[20;1HY", "\x1b[9;39HZ"},
    };
    for (const auto& size : sizes) {
        const TerminalSize picture = picture_size(size.terminal);
        SCOPED_TRACE(std::to_string(picture.rows) + "x" + std::to_string(picture.columns));
        ViewRig rig(size.terminal, 0);
        const std::string first = rig.play_and_show("\x1b[44mHello\r\n");
        EXPECT_GT(first.size(), static_cast<std::size_t>(picture.rows * picture.columns));
        EXPECT_EQ(rig.play_and_show(""), "");
        if (!size.outside.empty()) {
            EXPECT_EQ(rig.play_and_show(size.outside), "");
        }
        const std::string one = rig.play_and_show(size.one_cell);
        EXPECT_LT(one.size(), 32u) << one;
        EXPECT_EQ(rig.model.difference(rig.console.screen(), rig.top(), picture.rows, picture.columns), "");
        rig.play_and_show("\x1b[25;1H\n");
        EXPECT_EQ(rig.model.difference(rig.console.screen(), rig.top(), picture.rows, picture.columns), "");
    }
}

// iCE colours switched on after the picture was first shown (by the text, with
// --art): the picture is drawn again, its top bit now a bright background.
TEST(TerminalView, RedrawsWhenIceColoursChange)
{
    StringOutput output;
    TerminalView view(output);
    dos::AnsiConsole console;
    play(console, "\x1b[5;44mX\x1b[0mY");
    view.show(console.screen());
    EXPECT_NE(output.take().find("\x1b[0;37;44;5mX"), std::string::npos);
    view.show(console.screen());
    EXPECT_EQ(output.take(), "");
    view.use_ice_colours(true);
    view.show(console.screen());
    const std::string again = output.take();
    EXPECT_NE(again.find("\x1b[0;37;104mX"), std::string::npos) << again;
    EXPECT_NE(again.find("Y"), std::string::npos) << "every cell drawn again";
    view.use_ice_colours(true);
    view.show(console.screen());
    EXPECT_EQ(output.take(), "");
}

TEST(TerminalView, FinishWithoutPictureWritesNothingAndAfterOneLeavesTheCursorBelow)
{
    StringOutput output;
    TerminalView view(output);
    view.finish();
    EXPECT_EQ(output.text, "");

    ViewRig rig(40, 3);
    rig.play_and_show("\x1b[1;31;5mA\x1b[24;80HZ"); // not row 25: that would scroll
    rig.view.finish();
    ASSERT_TRUE(rig.model.feed(rig.output.take())) << rig.model.fault();
    EXPECT_EQ(rig.model.cursor_row(), 3 + 25);
    EXPECT_EQ(rig.model.cursor_column(), 0);
    EXPECT_EQ(rig.model.attribute(), -1);
    EXPECT_EQ(rig.model.cell(3, 0).attribute, 0x8C); // bright red, blinking
    EXPECT_STREQ(rig.model.cell(3 + 23, 79).glyph, "Z");
}

} // namespace
