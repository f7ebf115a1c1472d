#pragma once
// For the tests of --utf8: the text read back into the cells a terminal shows. Only
// what the text may hold is understood: UTF-8 glyphs of the code page 437 table, the
// colour sequences ESC[0;<30-37|90-97>;<40-47|100-107>[;5]m and ESC[0m, and line
// feeds; anything else is a fault. And a line held against the row of cells it must
// show.
#include "dos_runtime/cp437_glyphs.h"
#include "dos_runtime/pc_colours.h"

#include <cstring>
#include <string>
#include <vector>

namespace veldran::driver_testing {

struct ShownCell {
    std::string glyph;  // one UTF-8 code point
    int attribute = -1; // the PC attribute the colours stand for (0x80 the top bit); -1 default
};

struct ShownText {
    std::vector<std::vector<ShownCell>> lines;
    std::string fault; // "" when the text kept to its grammar
};

inline ShownText read_utf8_text(const std::string& text)
{
    ShownText shown;
    if (!text.empty() && text.back() != '\n')
        shown.fault = "the text does not end with a line feed";
    std::vector<ShownCell> line;
    int attribute = -1;
    auto pc = [](int ansi) { return dos::pc_colour_of_ansi(static_cast<std::uint8_t>(ansi)); };
    for (std::size_t i = 0; i < text.size() && shown.fault.empty();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            if (attribute != -1)
                shown.fault = "a line ends in colour";
            shown.lines.push_back(line);
            line.clear();
            ++i;
        } else if (byte == 0x1b) {
            const std::size_t end = text.find('m', i);
            if (text.compare(i, 2, "\x1b[") != 0 || end == std::string::npos) {
                shown.fault = "an escape that is not a colour sequence";
                break;
            }
            const std::string body = text.substr(i + 2, end - i - 2);
            i = end + 1;
            if (body == "0") {
                attribute = -1;
                continue;
            }
            int fg = -1, bg = -1, blink = 0, count = 0;
            std::size_t from = 0;
            while (from <= body.size()) {
                const std::size_t semi = std::min(body.find(';', from), body.size());
                const int p = std::atoi(body.substr(from, semi - from).c_str());
                ++count;
                if (count == 1 && p != 0)
                    shown.fault = "colours that do not start from 0";
                else if (p >= 30 && p <= 37) fg = pc(p - 30);
                else if (p >= 90 && p <= 97) fg = 8 | pc(p - 90);
                else if (p >= 40 && p <= 47) bg = pc(p - 40);
                else if (p >= 100 && p <= 107) bg = pc(p - 100), blink = 0x80;
                else if (p == 5) blink = 0x80;
                else if (count != 1) shown.fault = "colour parameter " + std::to_string(p);
                from = semi + 1;
            }
            if (fg < 0 || bg < 0)
                shown.fault = "a colour sequence without both colours";
            attribute = fg | bg << 4 | blink;
        } else if (byte < 0x20 || byte == 0x7f) {
            shown.fault = "control byte " + std::to_string(byte);
        } else {
            const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            line.push_back({text.substr(i, length), attribute});
            i += length;
        }
    }
    return shown;
}

// How a cell must look in the text: the background is bright when iCE colours make
// the top bit one; a NUL, or a glyph in its background's colour, is a space.
inline int background_seen(std::uint8_t attribute, bool ice)
{
    return (attribute >> 4 & 7) | (ice && attribute & 0x80 ? 8 : 0);
}
inline bool unseen(std::uint8_t character, std::uint8_t attribute, bool ice)
{
    return character == 0 || (attribute & 0x0F) == background_seen(attribute, ice);
}
inline bool shows_nothing(std::uint8_t character, std::uint8_t attribute, bool ice)
{
    return (character == ' ' || unseen(character, attribute, ice)) && background_seen(attribute, ice) == 0;
}

// "" when the line shows the 80 cells exactly (character and attribute bytes), and
// stops at its last cell that shows something; else where it differs, the cells'
// columns named after `where` ("row 3").
inline std::string utf8_line_difference(const std::uint8_t* cells, const std::vector<ShownCell>& line,
                                        bool ice, const std::string& where)
{
    if (line.size() > 80)
        return where + " is longer than 80 cells";
    for (std::size_t c = 0; c < 80; ++c) {
        const std::uint8_t character = cells[c * 2];
        const std::uint8_t attribute = cells[c * 2 + 1];
        const std::string cell = where + " column " + std::to_string(c + 1);
        if (c >= line.size()) {
            if (!shows_nothing(character, attribute, ice))
                return cell + " is missing";
            continue;
        }
        const std::string glyph = unseen(character, attribute, ice) ? " " : dos::cp437_glyph(character);
        if (line[c].glyph != glyph || line[c].attribute != attribute)
            return cell + ": '" + line[c].glyph + "' in " + std::to_string(line[c].attribute) +
                   ", the screen has byte " + std::to_string(character) + " in " +
                   std::to_string(attribute);
        if (c + 1 == line.size() && shows_nothing(character, attribute, ice))
            return cell + " ends the line and shows nothing";
    }
    return {};
}

} // namespace veldran::driver_testing
