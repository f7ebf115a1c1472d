// veldran -T --art: ANSI text played as art viewers of today play it, and the note
// that names --art when the DOS console drew such text as text.
#include "screen_converter/testing/corpus_files.h"
#include "screen_converter/testing/driver_test_screens.h"
#include "screen_converter/testing/encoder_viewer.h"
#include "screen_converter/testing/utf8_text_reader.h"

#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"
#include "test_support/trickle_pipe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using namespace veldran::driver_testing;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

namespace fs = std::filesystem;

#define ESC "\x1b"

RunResult veldran(const std::vector<std::string>& args, const ScratchDir& dir)
{
    testing_support::RunOptions options;
    options.working_dir = dir.path();
    return run_program(VELDRAN_PATH, args, options);
}

// What `veldran -T [options] INPUT OUT` writes into OUT.001, with its run.
struct Converted {
    RunResult run;
    std::string output;
};

Converted converted(const std::string& input, const std::vector<std::string>& options)
{
    ScratchDir dir;
    write_file(dir / "in.ans", input);
    std::vector<std::string> args = {"-T", "in.ans", "OUT"};
    args.insert(args.end(), options.begin(), options.end());
    Converted c{veldran(args, dir), ""};
    c.output = read_file(dir / "OUT.001");
    return c;
}

std::string every_unknown_final()
{
    const std::string acted_on = "ABCDHfJKmsuhlt";
    std::string text = "A";
    for (char final_byte = 0x40; final_byte <= 0x7E; ++final_byte)
        if (acted_on.find(final_byte) == std::string::npos)
            text += ESC "[1;2"s + final_byte + "B";
    return text;
}

// What every_unknown_final() shows: A, then a B for each final byte.
std::string a_and_a_b_for_every_unknown_final()
{
    return "A" + std::string(63 - 14, 'B');
}

struct ArtCase {
    const char* name;
    std::string art;        // played with --art
    std::string same_as;    // this, played with --art, gives the same output file
    bool ice = false;       // the output is for iCE colours
};

// Each sequence against one that the DOS console knows and that means the same on
// the screen: both give the same output file, byte for byte.
std::vector<ArtCase> art_cases()
{
    return {
        {"every final the console does not act on is dropped", every_unknown_final(),
         a_and_a_b_for_every_unknown_final()},
        {"intermediate bytes drop the sequence", "A" ESC "[1 q" ESC "[2$mB", "AB"},
        {"a parameter stops at 255", ESC "[300CX", ESC "[80CX"},
        {"256 colours to the nearest", ESC "[38;5;196mX" ESC "[48;5;21mY" ESC "[38;5;230mZ",
         ESC "[31mX" ESC "[44mY" ESC "[1;37mZ"},
        {"24-bit colours to the nearest", ESC "[38;2;255;255;85mX" ESC "[48;2;160;90;10mY",
         ESC "[1;33mX" ESC "[43mY"},
        {"a 24-bit foreground and background by t", ESC "[1;85;85;85tX" ESC "[0;170;0;170tY",
         ESC "[1;30mX" ESC "[45mY"},
        {"bright colours 90-97 and 100-107", ESC "[94mX" ESC "[0;101mY", ESC "[1;34mX" ESC "[0;5;41mY"},
        {"a hyperlink is dropped, its text kept",
         ESC "]8;;http://example.com/" ESC "\\link" ESC "]8;;" ESC "\\!", "link!"},
        {"a title ended by BEL is dropped", ESC "]0;a title\aX", "X"},
        {"a sequence cut by the end of the text", "AB" ESC "[1;3", "AB"},
        {"a command cut by the end of the text", "AB" ESC "]8;;http://exa", "AB"},
        {"iCE colours switched on", ESC "[?33h" ESC "[48;5;12m X" ESC "[0;5m Y",
         ESC "[5;44m X" ESC "[0;5m Y", true},
        {"iCE colours switched off again", ESC "[?33h" ESC "[?33l" ESC "[48;5;12mX",
         ESC "[44mX"},
    };
}

TEST(VeldranArt, SequencesGiveWhatTheirDosEquivalentsGive)
{
    for (const ArtCase& c : art_cases()) {
        SCOPED_TRACE(c.name);
        const Converted art = converted(c.art, {"--art"});
        const Converted equivalent = converted(c.same_as, c.ice ? std::vector<std::string>{"--art", "--ice"}
                                                                 : std::vector<std::string>{"--art"});
        ASSERT_EQ(art.run.status, 0) << art.run.err;
        EXPECT_EQ(art.run.err, "");
        EXPECT_EQ(art.output, equivalent.output);
        EXPECT_EQ(art.output.rfind(ESC "[?33h" ESC "[0m" ESC "[2J", 0) == 0, c.ice) << art.output;
        // Played as the DOS console plays it, the DOS equivalent gives the same
        // screen as well (no iCE switch in it, which the DOS console ignores).
        if (!c.ice) {
            const Converted dos = converted(c.same_as, {});
            EXPECT_EQ(dos.output, equivalent.output);
        }
    }
}

// Read through a pipe a byte at a time, every sequence is cut at every point.
TEST(VeldranArt, TheSameWhenTheTextComesAByteAtATime)
{
    std::string all;
    for (const ArtCase& c : art_cases())
        if (!c.ice)
            all += c.art + "\r\n";
    ScratchDir dir;
    testing_support::TricklePipe pipe(all);
    testing_support::RunOptions options;
    options.working_dir = dir.path();
    options.stdin_fd = pipe.read_fd();
    const RunResult r = run_program(VELDRAN_PATH, {"-T", "--art", "/dev/stdin", "OUT"}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "OUT.001"), converted(all, {"--art"}).output);
}

// Encoded for iCE colours, the output shows on an iCE display what the text showed;
// without --art, --ice leaves the encoding as the DOS program had it.
TEST(VeldranArt, OutputsForIceColours)
{
    std::string text = ESC "[?33h";
    for (int background = 0; background < 16; ++background)
        text += ESC "[0;" + std::to_string(background < 8 ? 40 + background : 100 + background - 8) +
                "m  " ESC "[" + std::to_string(30 + background % 8) + "m\xdb\xdb" ESC "[1mx \r\n";
    const Converted art = converted(text, {"--art"});
    ASSERT_EQ(art.run.status, 0) << art.run.err;
    dos::AnsiConsole source(dos::ConsoleRules::art_viewer);
    source.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    dos::AnsiConsole again(dos::ConsoleRules::art_viewer);
    again.write(reinterpret_cast<const std::uint8_t*>(art.output.data()), art.output.size());
    EXPECT_TRUE(again.ice_colours());
    EXPECT_EQ(veldran::first_visible_difference(source.screen(), again.screen(), true), -1);

    const std::string dos_text = ESC "[5;44m X\r\n";
    EXPECT_EQ(converted(dos_text, {"--ice"}).output, converted(dos_text, {}).output);
}

// Pages for iCE colours: a last row of spaces on dark grey (the top bit on black) is
// part of the picture, where without iCE colours it would be a blank row.
TEST(VeldranArt, PagesKeepRowsThatOnlyIceColoursShow)
{
    const std::string text = ESC "[?33hA\r\n" ESC "[5m   " ESC "[0m\r\n";
    ScratchDir dir;
    write_file(dir / "in.ans", text);
    const RunResult r = veldran({"-T", "-P", "--art", "in.ans", "PAGE"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    dos::AnsiConsole page(dos::ConsoleRules::art_viewer);
    const std::string output = read_file(dir / "PAGE.001");
    page.write(reinterpret_cast<const std::uint8_t*>(output.data()), output.size());
    dos::AnsiConsole source(dos::ConsoleRules::art_viewer);
    source.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    EXPECT_EQ(veldran::first_visible_difference(source.screen(), page.screen(), true), -1);
    EXPECT_EQ(page.screen()[160 + 1], 0x87);
}

// The switch reaches the UTF-8 text: the top bit is a bright background there.
TEST(VeldranArt, IceColoursReachTheUtf8Text)
{
    const std::string text = ESC "[?33h" ESC "[5;44mX\r\n";
    ScratchDir dir;
    write_file(dir / "in.ans", text);
    const RunResult art = veldran({"-T", "--art", "--utf8", "in.ans", "-"}, dir);
    EXPECT_EQ(art.out, ESC "[0;37;104mX" ESC "[0m\n");
    const RunResult dos = veldran({"-T", "--utf8", "in.ans", "-"}, dir);
    EXPECT_EQ(dos.out, ESC "[0;37;44;5mX" ESC "[0m\n");
}

// Without --art: one note names it when the DOS console drew sequences as text; the
// status and the outputs are what they were.
TEST(VeldranArt, NoteWithoutArt)
{
    const struct {
        std::string text;
        std::string note; // "" for none
    } notes[] = {
        {ESC "[0;255;0;0tHi" ESC "[1;0;0;255t\r\n",
         "Note: 'in.ans' holds 2 control sequences that the DOS console draws as text; --art"
         " plays them as art viewers of today do.\n"},
        {ESC "]8;;http://x" ESC "\\link\r\n",
         "Note: 'in.ans' holds 1 control sequence that the DOS console draws as text; --art"
         " plays them as art viewers of today do.\n"},
        {ESC "[1;31mHi" ESC "[5C" ESC "[?7l" ESC "[6n\r\n", ""},
    };
    for (const auto& n : notes) {
        SCOPED_TRACE(n.text);
        ScratchDir dir;
        write_file(dir / "in.ans", n.text);
        const RunResult r = veldran({"-T", "in.ans", "OUT"}, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, n.note);
        EXPECT_EQ(r.out, ESC "[0m" ESC "[2J" + n.text + read_file(dir / "OUT.001"));
        EXPECT_EQ(look_difference(played(n.text), played(read_file(dir / "OUT.001"))), "");
        const RunResult art = veldran({"-T", "--art", "in.ans", "OUT"}, dir);
        EXPECT_EQ(art.status, 0);
        EXPECT_EQ(art.err, "");
    }
}

// The text of a file with each byte that a console draws replaced by 'x', the
// sequences left as they are: a picture of it then shows only x, spaces and what
// the console itself puts there. Sequences are found by their standard syntax, and
// operating-system commands up to BEL or ESC backslash.
// The length of the sequence that starts at `at`, 0 when none does.
std::size_t sequence_length(const std::string& file, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return i < file.size() ? static_cast<unsigned char>(file[i]) : 0; };
    if (byte(at) != 0x1B)
        return 0;
    std::size_t i = at + 2;
    if (byte(at + 1) == '[') {
        while (byte(i) >= 0x30 && byte(i) <= 0x3F)
            ++i;
        while (byte(i) >= 0x20 && byte(i) <= 0x2F)
            ++i;
        return byte(i) >= 0x40 && byte(i) <= 0x7E ? i + 1 - at : 0;
    }
    if (byte(at + 1) == ']') {
        for (; i < file.size(); ++i) {
            if (byte(i) == 0x07)
                return i + 1 - at;
            if (byte(i) == 0x1B)
                return byte(i + 1) == '\\' ? i + 2 - at : 0;
        }
    }
    return 0;
}

std::string drawn_bytes_as_x(const std::string& file)
{
    std::string out;
    for (std::size_t i = 0; i < file.size();) {
        if (const std::size_t length = sequence_length(file, i)) {
            out += file.substr(i, length);
            i += length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(file[i]);
        const bool control = byte == '\r' || byte == '\n' || byte == '\b' || byte == '\a' ||
                             byte == '\t' || byte == 0x1A || byte == 0x1B;
        out += control ? static_cast<char>(byte) : 'x';
        ++i;
    }
    return out;
}

// Every real file, played with --art and paged, shows no byte of a sequence: with
// the bytes it draws made x, its pages hold only x and spaces.
TEST(VeldranArtCorpus, PagesWithoutAStrayByte)
{
    const std::vector<fs::path> files = corpus_files("ans");
    if (files.empty())
        GTEST_SKIP() << "no corpus of ANSI files at " << SUITE_CORPUS_DIR << "/ans";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::string input = read_file(file.string());
        input = input.substr(0, std::min(input.find('\x1a'), sauce_tail_start(input)));
        ScratchDir dir;
        write_file(dir / "in.ans", drawn_bytes_as_x(input));
        const RunResult r = veldran({"-T", "-P", "--art", "--utf8", "in.ans", "-"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("--art"), std::string::npos) << r.err;
        const ShownText shown = read_utf8_text(r.out);
        ASSERT_EQ(shown.fault, "");
        int stray = 0;
        std::string first;
        for (std::size_t line = 0; line < shown.lines.size(); ++line)
            for (const ShownCell& cell : shown.lines[line])
                if (cell.glyph != "x" && cell.glyph != " " && stray++ == 0)
                    first = "line " + std::to_string(line + 1) + ": " + cell.glyph;
        EXPECT_EQ(stray, 0) << "first at " << first;
        // The same file's own pages, as ANSI, are whole.
        write_file(dir / "own.ans", input);
        const RunResult own = veldran({"-T", "-P", "--art", "own.ans", "PAGE"}, dir);
        EXPECT_EQ(own.status, 0) << own.err;
        EXPECT_EQ(own.err.find("--art"), std::string::npos) << own.err;
    }
}

} // namespace
