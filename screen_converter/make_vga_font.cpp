// Build-time tool: turns an 8x16 console font (PSF1 or PSF2, gzip-compressed) into
// the C++ table of the 256 glyphs of code page 437 that the PNG pictures are drawn
// with, so that the program reads no font when it runs. Each byte's glyph is found
// through the font's unicode table, by the character that byte shows
// (dos::cp437_glyph), so the font's own glyph order does not matter; a font without
// a table is taken to be in code page 437 order.
//
// Usage: make_vga_font FONT.psf.gz OUTPUT.cpp
#include "dos_runtime/cp437_glyphs.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int glyph_rows = 16;

struct Font {
    std::vector<std::uint8_t> glyphs; // glyph_count x glyph_rows bytes, one a scan line
    std::size_t glyph_count = 0;
    std::map<char32_t, std::size_t> glyph_of; // the first glyph that shows each character
};

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "make_vga_font: %s\n", why.c_str());
    std::exit(1);
}

std::vector<std::uint8_t> gunzip(const char* path)
{
    gzFile file = gzopen(path, "rb");
    if (!file)
        fail(std::string("cannot open ") + path);
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[16384];
    int n;
    while ((n = gzread(file, piece, sizeof piece)) > 0)
        bytes.insert(bytes.end(), piece, piece + n);
    const bool failed = n < 0;
    gzclose(file);
    if (failed)
        fail(std::string("cannot read ") + path);
    return bytes;
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// One UTF-8 sequence from `at`; advances `at`. 0xFFFFFFFF for a broken sequence.
char32_t next_utf8(const std::uint8_t* bytes, std::size_t size, std::size_t& at)
{
    const std::uint8_t lead = bytes[at++];
    int more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0)
        return 0xFFFFFFFF;
    char32_t code = more == 0 ? lead : lead & (0x3F >> more);
    for (; more > 0; --more) {
        if (at >= size || (bytes[at] & 0xC0) != 0x80)
            return 0xFFFFFFFF;
        code = code << 6 | (bytes[at++] & 0x3F);
    }
    return code;
}

void note(Font& font, char32_t code, std::size_t glyph)
{
    font.glyph_of.emplace(code, glyph); // the first glyph that lists it stays
}

// PSF1: 36 04, mode, scan lines a glyph; 256 glyphs (512 with mode bit 0); with mode
// bit 1 a table of 16-bit characters, each glyph's list ended by FFFF, and FFFE
// starting the sequences of characters that are passed over.
Font read_psf1(const std::vector<std::uint8_t>& b)
{
    Font font;
    const std::uint8_t mode = b[2];
    if (b[3] != glyph_rows)
        fail("the font's glyphs are not 16 scan lines high");
    font.glyph_count = mode & 0x01 ? 512 : 256;
    const std::size_t table = 4 + font.glyph_count * glyph_rows;
    if (b.size() < table)
        fail("the font is cut short");
    font.glyphs.assign(b.begin() + 4, b.begin() + static_cast<std::ptrdiff_t>(table));
    if (!(mode & 0x02))
        return font;
    std::size_t at = table;
    for (std::size_t glyph = 0; glyph < font.glyph_count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            if (at + 2 > b.size())
                fail("the font's unicode table is cut short");
            const char32_t code = b[at] | b[at + 1] << 8;
            at += 2;
            if (code == 0xFFFF)
                break;
            if (code == 0xFFFE)
                in_sequence = true;
            else if (!in_sequence)
                note(font, code, glyph);
        }
    }
    return font;
}

// PSF2: 72 B5 4A 86, then 32-bit words: version, header size, flags (bit 0: a unicode
// table), glyph count, bytes a glyph, height, width. The table holds each glyph's
// characters in UTF-8, ended by FF, with FE starting sequences.
Font read_psf2(const std::vector<std::uint8_t>& b)
{
    Font font;
    if (b.size() < 32)
        fail("the font is cut short");
    const std::uint32_t header = le32(b, 8), flags = le32(b, 12), count = le32(b, 16),
                        glyph_bytes = le32(b, 20), height = le32(b, 24), width = le32(b, 28);
    if (width != 8 || height != glyph_rows || glyph_bytes != glyph_rows)
        fail("the font's glyphs are not 8x16");
    font.glyph_count = count;
    const std::size_t table = header + std::size_t{count} * glyph_bytes;
    if (count < 256 || b.size() < table)
        fail("the font is cut short or has fewer than 256 glyphs");
    font.glyphs.assign(b.begin() + header, b.begin() + static_cast<std::ptrdiff_t>(table));
    if (!(flags & 0x01))
        return font;
    std::size_t at = table;
    for (std::size_t glyph = 0; glyph < count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            if (at >= b.size())
                fail("the font's unicode table is cut short");
            if (b[at] == 0xFF) {
                ++at;
                break;
            }
            if (b[at] == 0xFE) {
                in_sequence = true;
                ++at;
                continue;
            }
            const char32_t code = next_utf8(b.data(), b.size(), at);
            if (code == 0xFFFFFFFF)
                fail("the font's unicode table holds a broken UTF-8 sequence");
            if (!in_sequence)
                note(font, code, glyph);
        }
    }
    return font;
}

Font read_font(const char* path)
{
    const std::vector<std::uint8_t> bytes = gunzip(path);
    if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04)
        return read_psf1(bytes);
    if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A && bytes[3] == 0x86)
        return read_psf2(bytes);
    fail(std::string(path) + " is not a PSF font");
}

// The font's glyph for the code page 437 byte.
std::size_t glyph_for_byte(const Font& font, int byte)
{
    if (font.glyph_of.empty())
        return static_cast<std::size_t>(byte);
    const std::string shown = dos::cp437_glyph(static_cast<std::uint8_t>(byte));
    std::size_t at = 0;
    const char32_t code = next_utf8(reinterpret_cast<const std::uint8_t*>(shown.data()), shown.size(), at);
    const auto found = font.glyph_of.find(code);
    if (found == font.glyph_of.end()) {
        char why[96];
        std::snprintf(why, sizeof why, "the font has no glyph for byte %02Xh (U+%04X)", byte,
                      static_cast<unsigned>(code));
        fail(why);
    }
    return found->second;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        fail("usage: make_vga_font FONT.psf.gz OUTPUT.cpp");
    const Font font = read_font(argv[1]);
    std::string text =
        "// Made at build time by make_vga_font from the console font " + std::string(argv[1]) +
        ".\n#include \"screen_converter/vga_font.h\"\n\nnamespace veldran {\n\n"
        "const std::uint8_t vga_font[256][vga_glyph_height] = {\n";
    for (int byte = 0; byte < 256; ++byte) {
        const std::size_t glyph = glyph_for_byte(font, byte);
        char line[160];
        int n = std::snprintf(line, sizeof line, "    /* %02X */ {", byte);
        for (int row = 0; row < glyph_rows; ++row)
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "0x%02X%s",
                               font.glyphs[glyph * glyph_rows + static_cast<std::size_t>(row)],
                               row + 1 < glyph_rows ? "," : "},\n");
        text += line;
    }
    text += "};\n\n} // namespace veldran\n";
    // Written whole under another name first, so that a failed run leaves no half table.
    const std::string part = std::string(argv[2]) + ".part";
    {
        std::ofstream out(part, std::ios::binary);
        out << text;
        if (!out.flush())
            fail("cannot write " + part);
    }
    if (std::rename(part.c_str(), argv[2]) != 0)
        fail(std::string("cannot write ") + argv[2]);
    return 0;
}
