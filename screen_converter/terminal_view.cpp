#include "screen_converter/terminal_view.h"

#include "screen_converter/colour_sequence.h"

#include "dos_runtime/cp437_glyphs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace veldran {

namespace {

constexpr int rows = dos::screen_rows;
constexpr int columns = dos::screen_columns;

// The longest piece one cell adds: a motion (ESC[24A, CR, ESC[79C), a colour change
// (ESC[0;97;47;5m) and a glyph of at most 3 bytes; the buffer is flushed before a
// cell when less than this is left.
constexpr std::size_t longest_cell_piece = 64;

} // namespace

TerminalSize picture_size(TerminalSize terminal)
{
    TerminalSize picture;
    picture.rows = std::clamp(terminal.rows - 1, 0, rows);
    picture.columns = terminal.columns > columns ? columns : std::max(terminal.columns - 1, 0);
    if (picture.rows == 0 || picture.columns == 0)
        picture = {};
    return picture;
}

// The smallest terminal with room for the whole screen and a line below it.
TerminalView::TerminalView(TerminalOutput& output) : TerminalView(output, TerminalSize{rows + 1, columns + 1}) {}

TerminalView::TerminalView(TerminalOutput& output, TerminalSize terminal) : output_(output)
{
    const TerminalSize picture = picture_size(terminal);
    picture_rows_ = picture.rows;
    picture_columns_ = picture.columns;
}

void TerminalView::start()
{
    // Room for the picture and the line below it, where finish() leaves the cursor:
    // the cursor goes to the start of its line, down as many lines as follow the
    // picture's first (the terminal scrolls when it must) and back up to the first.
    append("\r");
    for (int i = 0; i < picture_rows_; ++i)
        append("\n");
    append_number_sequence(picture_rows_, 'A');
    row_ = 0;
    column_ = 0;
    attribute_ = -1;
}

void TerminalView::use_ice_colours(bool ice)
{
    if (ice == ice_colours_)
        return;
    ice_colours_ = ice;
    redraw_ = started_;
    attribute_ = -1;
}

void TerminalView::show(const dos::ScreenImage& screen)
{
    if (picture_rows_ == 0)
        return;
    const bool all = !started_ || redraw_;
    if (!started_)
        start();
    started_ = true;
    redraw_ = false;
    const std::size_t shown_row_bytes = static_cast<std::size_t>(picture_columns_) * 2;
    for (int row = 0; row < picture_rows_; ++row) {
        const std::size_t row_start = static_cast<std::size_t>(row) * columns * 2;
        if (!all && std::memcmp(&screen[row_start], &shown_[row_start], shown_row_bytes) == 0)
            continue;
        for (int column = 0; column < picture_columns_; ++column) {
            const std::size_t at = row_start + static_cast<std::size_t>(column) * 2;
            if (!all && screen[at] == shown_[at] && screen[at + 1] == shown_[at + 1])
                continue;
            put_cell(row, column, screen[at], screen[at + 1]);
        }
    }
    shown_ = screen;
    flush();
}

void TerminalView::finish()
{
    if (!started_)
        return;
    append("\x1b[0m");
    if (row_ < picture_rows_ - 1)
        append_number_sequence(picture_rows_ - 1 - row_, 'B');
    append("\r\n");
    started_ = false;
    flush();
}

void TerminalView::put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute)
{
    if (fill_ + longest_cell_piece > buffer_bytes)
        flush();
    if (row != row_ || column != column_)
        move_to(row, column);
    set_attribute(attribute);
    append(dos::cp437_glyph(character));
    ++column_;
}

void TerminalView::move_to(int row, int column)
{
    if (row != row_)
        append_number_sequence(row > row_ ? row - row_ : row_ - row, row > row_ ? 'B' : 'A');
    row_ = row;
    // Forward along the row; back by way of the line's start. The picture never
    // reaches the terminal's last column, so the cursor is never in a pending wrap.
    if (column > column_) {
        append_number_sequence(column - column_, 'C');
    } else {
        append("\r");
        if (column > 0)
            append_number_sequence(column, 'C');
    }
    column_ = column;
}

void TerminalView::set_attribute(std::uint8_t attribute)
{
    if (attribute == attribute_)
        return;
    char sequence[longest_colour_sequence + 1];
    colour_sequence(attribute, ice_colours_, sequence);
    append(sequence);
    attribute_ = attribute;
}

void TerminalView::append(const char* text)
{
    const std::size_t n = std::strlen(text);
    if (fill_ + n > buffer_bytes)
        flush();
    std::memcpy(buffer_ + fill_, text, n);
    fill_ += n;
}

// ESC [ n final, with the count left out when it is 1.
void TerminalView::append_number_sequence(int number, char final_byte)
{
    char sequence[16];
    if (number == 1)
        std::snprintf(sequence, sizeof sequence, "\x1b[%c", final_byte);
    else
        std::snprintf(sequence, sizeof sequence, "\x1b[%d%c", number, final_byte);
    append(sequence);
}

void TerminalView::flush()
{
    if (fill_ > 0)
        output_.write(buffer_, fill_);
    fill_ = 0;
}

} // namespace veldran
