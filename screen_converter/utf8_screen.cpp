/*
 * Turns a screen into text in two passes: each row is first measured from its right end, then its
 * cells are written up to that length. One test of what can be seen serves both passes, so a cell
 * counted as blank is also written as a space.
 */
#include "screen_converter/utf8_screen.h"

#include "screen_converter/colour_sequence.h"

#include "dos_runtime/cp437_glyphs.h"

namespace veldran {

namespace {

constexpr std::uint8_t space = 0x20;
constexpr int columns = dos::screen_columns;

bool cannot_be_seen(std::uint8_t character, std::uint8_t attribute, bool ice_colours)
{
    return character == 0 || (attribute & 0x0F) == seen_background(attribute, ice_colours);
}

std::size_t cell_at(int row, int column)
{
    // Offset of the character byte, with the attribute right after it: at 80 columns, row 1 column
    // 0 gives 160.
    return static_cast<std::size_t>(row * columns + column) * 2;
}

// One past the last cell of the row that shows something; 0 for none.
int shown_length(const dos::ScreenImage& screen, int row, bool ice_colours)
{
    for (int column = columns; column > 0; --column) {
        const std::size_t at = cell_at(row, column - 1);
        if (cell_shows_something(screen[at], screen[at + 1], ice_colours))
            return column;
    }
    return 0;
}

} // namespace

bool cell_shows_something(std::uint8_t character, std::uint8_t attribute, bool ice_colours)
{
    const bool blank = character == space || cannot_be_seen(character, attribute, ice_colours);
    // A space on a coloured background still paints its cell, so it counts.
    return !blank || seen_background(attribute, ice_colours) != 0;
}

bool row_shows_something(const std::uint8_t* cells, bool ice_colours)
{
    for (std::size_t at = 0; at < 2 * static_cast<std::size_t>(columns); at += 2)
        if (cell_shows_something(cells[at], cells[at + 1], ice_colours))
            return true;
    return false;
}

std::string utf8_screen_text(const dos::ScreenImage& screen, bool ice_colours, TextRows text_rows)
{
    int lengths[utf8_text_rows];
    int shown_rows = 0;
    // A later row overwrites the count, so blank rows between shown ones stay: rows 0 and 4 shown
    // give 5 lines.
    for (int row = 0; row < utf8_text_rows; ++row)
        if ((lengths[row] = shown_length(screen, row, ice_colours)) > 0)
            shown_rows = row + 1;
    const int rows = text_rows == TextRows::all ? utf8_text_rows : shown_rows;
    std::string text;
    for (int row = 0; row < rows; ++row) {
        const int length = lengths[row];
        // No attribute byte equals -1, so the first cell written in each row sets its colours.
        int in_force = -1; // the terminal's own colours
        for (int column = 0; column < length; ++column) {
            const std::uint8_t character = screen[cell_at(row, column)];
            const std::uint8_t attribute = screen[cell_at(row, column) + 1];
            if (attribute != in_force) {
                char sequence[longest_colour_sequence + 1];
                text.append(sequence, colour_sequence(attribute, ice_colours, sequence));
                in_force = attribute;
            }
            text += cannot_be_seen(character, attribute, ice_colours) ? " "
                                                                       : dos::cp437_glyph(character);
        }
        // A row of length 0 leaves this at -1 and becomes a bare line feed.
        if (in_force != -1)
            text += "\x1b[0m";
        text += '\n';
    }
    return text;
}

} // namespace veldran
