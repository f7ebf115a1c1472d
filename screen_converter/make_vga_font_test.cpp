// make_vga_font run for real on console fonts made here, whose glyphs are in an order
// of their own: each byte of code page 437 gets the glyph that the font's unicode
// table gives the character that byte shows, whatever the font's version (PSF1 with
// 16-bit characters, PSF2 with UTF-8) and wherever the glyph stands.
#include "dos_runtime/cp437_glyphs.h"

#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::ScratchDir;

using Glyph = std::array<std::uint8_t, 16>;

// The glyph that stands for byte b: scan lines no other byte's glyph has.
Glyph glyph_of_byte(int b)
{
    Glyph glyph;
    for (int y = 0; y < 16; ++y)
        glyph[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(y == 0 ? b : (b * 13 + y * 29) ^ y);
    return glyph;
}

// Where the font keeps byte b's glyph: a shuffle of the 256 places.
int place_of_byte(int b)
{
    return (b * 37 + 11) % 256;
}

char32_t character_of_byte(int b)
{
    const auto* s = reinterpret_cast<const unsigned char*>(dos::cp437_glyph(static_cast<std::uint8_t>(b)));
    if (s[0] < 0x80)
        return s[0];
    if (s[0] < 0xE0)
        return (s[0] & 0x1F) << 6 | (s[1] & 0x3F);
    return (s[0] & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F);
}

std::string utf8(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

void le(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

enum class Version { psf1, psf2 };

// A font of 256 glyphs, byte b's at place_of_byte(b) (or at b when `shuffled` is
// false). With a table, each place lists the characters of its byte, a character
// sequence besides (passed over) and, at the place after, byte b's character again
// (the first place that lists it counts); `missing` names a byte left out of it.
std::string font(Version version, bool with_table, bool shuffled = true, int missing = -1)
{
    std::vector<int> byte_at(256);
    for (int b = 0; b < 256; ++b)
        byte_at[static_cast<std::size_t>(shuffled ? place_of_byte(b) : b)] = b;
    std::string out;
    if (version == Version::psf1) {
        out += "\x36\x04";
        out += static_cast<char>(with_table ? 0x02 : 0x00);
        out += static_cast<char>(16);
    } else {
        out += "\x72\xb5\x4a\x86";
        le(out, 0, 4);
        le(out, 32, 4);
        le(out, with_table ? 1 : 0, 4);
        le(out, 256, 4);
        le(out, 16, 4);
        le(out, 16, 4);
        le(out, 8, 4);
    }
    for (int place = 0; place < 256; ++place) {
        const Glyph g = glyph_of_byte(byte_at[static_cast<std::size_t>(place)]);
        out.append(g.begin(), g.end());
    }
    if (!with_table)
        return out;
    for (int place = 0; place < 256; ++place) {
        const int b = byte_at[static_cast<std::size_t>(place)];
        const int before = byte_at[static_cast<std::size_t>((place + 255) % 256)];
        std::vector<char32_t> characters;
        // Byte 0 shows a space, the character of byte 20h: a font lists it once.
        if (b != missing && b != 0)
            characters.push_back(character_of_byte(b));
        if (before != missing && before != 0 && place > 0)
            characters.push_back(character_of_byte(before)); // listed again, later
        for (const char32_t c : characters) {
            if (version == Version::psf1)
                le(out, c, 2);
            else
                out += utf8(c);
        }
        // A sequence of two characters: an accent after a letter.
        if (version == Version::psf1) {
            le(out, 0xFFFE, 2);
            le(out, 'e', 2);
            le(out, 0x0301, 2);
            le(out, 0xFFFF, 2);
        } else {
            out += "\xfe" + utf8('e') + utf8(0x0301) + "\xff";
        }
    }
    return out;
}

void write_gzip(const std::string& path, const std::string& bytes)
{
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
    ASSERT_EQ(gzclose(file), Z_OK);
}

// The 256 glyphs of the table the tool wrote, by byte; "" for a text that is no table.
std::vector<Glyph> table_glyphs(const std::string& source)
{
    std::vector<Glyph> glyphs;
    const std::regex line(R"(/\* ([0-9A-F]{2}) \*/ \{([^}]*)\})");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), line); it != std::sregex_iterator(); ++it) {
        if (std::stoi((*it)[1].str(), nullptr, 16) != static_cast<int>(glyphs.size()))
            return {};
        Glyph g{};
        std::size_t y = 0;
        const std::string values = (*it)[2].str();
        for (std::size_t at = 0; at < values.size() && y < 16; ++y) {
            std::size_t used = 0;
            g[y] = static_cast<std::uint8_t>(std::stoi(values.substr(at), &used, 16));
            at += used + 1;
        }
        if (y != 16)
            return {};
        glyphs.push_back(g);
    }
    return glyphs;
}

struct FontCase {
    const char* name;
    Version version;
    bool with_table;
    bool shuffled;
};

class MakeVgaFont : public ::testing::TestWithParam<FontCase> {};

TEST_P(MakeVgaFont, EachByteGetsTheGlyphOfItsCharacter)
{
    ScratchDir dir;
    write_gzip(dir / "font.psf.gz", font(GetParam().version, GetParam().with_table, GetParam().shuffled));
    const RunResult r = run_program(MAKE_VGA_FONT_PATH, {dir / "font.psf.gz", dir / "font.cpp"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Glyph> glyphs = table_glyphs(read_file(dir / "font.cpp"));
    ASSERT_EQ(glyphs.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        // Through a table byte 0 gets the glyph of the space it shows.
        const int shown = b == 0 && GetParam().with_table ? ' ' : b;
        EXPECT_EQ(glyphs[static_cast<std::size_t>(b)], glyph_of_byte(shown)) << "byte " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MakeVgaFont,
    ::testing::Values(FontCase{"psf1_shuffled_with_a_table", Version::psf1, true, true},
                      FontCase{"psf2_shuffled_with_a_table", Version::psf2, true, true},
                      FontCase{"psf1_without_a_table_is_in_byte_order", Version::psf1, false, false},
                      FontCase{"psf2_without_a_table_is_in_byte_order", Version::psf2, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A font whose table lacks a byte's character, or that is no font, makes no table:
// the build stops with the reason.
TEST(MakeVgaFont, AFontThatCannotServeMakesNoTable)
{
    ScratchDir dir;
    write_gzip(dir / "missing.psf.gz", font(Version::psf2, true, true, 0xB0));
    const RunResult missing = run_program(MAKE_VGA_FONT_PATH, {dir / "missing.psf.gz", dir / "missing.cpp"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no glyph for byte B0h (U+2591)"), std::string::npos) << missing.err;
    EXPECT_FALSE(file_exists(dir / "missing.cpp"));

    write_gzip(dir / "short.psf.gz", font(Version::psf1, true).substr(0, 3000));
    const RunResult cut = run_program(MAKE_VGA_FONT_PATH, {dir / "short.psf.gz", dir / "short.cpp"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_FALSE(file_exists(dir / "short.cpp"));

    write_gzip(dir / "text.gz", "not a font at all");
    const RunResult text = run_program(MAKE_VGA_FONT_PATH, {dir / "text.gz", dir / "text.cpp"});
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.err.find("is not a PSF font"), std::string::npos) << text.err;
    EXPECT_FALSE(file_exists(dir / "text.cpp"));
}

} // namespace
