// The terminal view and its glyph table, checked against a model terminal.
#include "screen_converter/cp437_glyphs.h"
#include "screen_converter/driver_terminal_model.h"
#include "screen_converter/terminal_view.h"

#include "dos_runtime/ansi_console.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>

namespace {

using veldran::cp437_glyph;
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
    explicit ViewRig(int terminal_rows, int start_row) : model(terminal_rows, start_row), start(start_row) {}
    StringOutput output;
    TerminalView view{output};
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

TEST(TerminalView, RedrawsOnlyWhatChanged)
{
    ViewRig rig(30, 0);
    const std::string first = rig.play_and_show("\x1b[44mHello\r\n");
    EXPECT_GT(first.size(), 2000u); // the whole picture the first time
    EXPECT_EQ(rig.play_and_show(""), "");
    const std::string one = rig.play_and_show("\x1b[10;40HX");
    EXPECT_LT(one.size(), 32u) << one;
    EXPECT_EQ(rig.model.difference(rig.console.screen(), rig.top()), "");
    // A scroll changes every row, and every row is redrawn.
    rig.play_and_show("\x1b[25;1H\n");
    EXPECT_EQ(rig.model.difference(rig.console.screen(), rig.top()), "");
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
