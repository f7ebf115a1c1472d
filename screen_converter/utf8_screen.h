#pragma once
// A screen's rows 1 to 23 as UTF-8 text for a terminal of today: one line per row,
// ended by a line feed, up to the last row that shows something (or all 23, a blank
// row an empty line, for a page that more pages follow), and in each line
// the cells up to its last one that shows something. Each cell is its code page 437
// glyph (the terminal view's table: a cell's 0Ah is a glyph, never a line end), and
// one that cannot be seen (NUL, or its colour the same as its background) a space.
// Before a cell whose attribute differs from the one in force, its colours as the
// terminal view writes them; a line that set colours ends with ESC[0m before its line
// feed. Nothing else: no cursor motion, no erase, no carriage return.
#include "dos_runtime/screen_image.h"

#include <string>

namespace veldran {

inline constexpr int utf8_text_rows = 23;

// Which rows the text holds: up to the last that shows something, or every one (a
// page of a picture that goes on, so that the pages one after another are the
// picture row for row).
enum class TextRows { up_to_last_shown, all };

// Whether the cell shows anything: anything but a space, or a cell that cannot be
// seen, on a black background.
bool cell_shows_something(std::uint8_t character, std::uint8_t attribute, bool ice_colours);

// Whether any cell of a row (80 cells, character and attribute bytes) shows anything.
bool row_shows_something(const std::uint8_t* cells, bool ice_colours);

std::string utf8_screen_text(const dos::ScreenImage& screen, bool ice_colours,
                             TextRows rows = TextRows::up_to_last_shown);

} // namespace veldran
