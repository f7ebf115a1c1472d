#pragma once
// What the encoder knows about one cell of a screen image: where the scan goes
// next, what the cell holds once normalised, and whether it has to be drawn at all.
#include "dos_runtime/never_drawn.h"
#include "screen_converter/screen_encoder.h"

#include <cstdint>
#include <cstring>

namespace veldran {

// A cell index is the offset of the cell's character byte in the image (0, 2, ...).
inline constexpr int scan_limit = 3680;   // first index never reached: rows 24 and 25
inline constexpr int scan_ended = -1;     // what next_scan_index gives after the last cell
inline constexpr int row_bytes = 160;

inline constexpr std::uint8_t space = 32;
inline constexpr std::uint8_t full_block = 219;
inline constexpr std::uint8_t blank_background = 0; // black: such spaces need no drawing
inline constexpr std::uint8_t normal_attribute = 0x07;

inline constexpr std::uint8_t bright_bit = 0x08;
inline constexpr std::uint8_t blink_bit = 0x80;
inline constexpr std::uint8_t bright_and_blink = bright_bit | blink_bit;

constexpr int row_of(int index) { return index / row_bytes + 1; }
constexpr int column_of(int index) { return index % row_bytes / 2 + 1; }

constexpr std::uint8_t foreground(std::uint8_t attribute) { return attribute & 0x07; }
constexpr std::uint8_t background(std::uint8_t attribute) { return (attribute >> 4) & 0x07; }
constexpr bool has_blink(std::uint8_t attribute) { return (attribute & blink_bit) != 0; }
constexpr bool has_bright_or_blink(std::uint8_t attribute)
{
    return (attribute & bright_and_blink) != 0;
}

// True when `kept` has bright or blink set where `target` has it clear: SGR can
// only add those two, so going from `kept` to `target` needs a reset.
constexpr bool keeps_bits_lacking(std::uint8_t kept, std::uint8_t target)
{
    return (kept & ~target & bright_and_blink) != 0;
}

// The index after `index` in the given order, or scan_ended. The order's steps must
// be positive and even and its last start below one row, as both orders the
// program knows are.
constexpr int next_scan_index(int index, const ScanOrder& order)
{
    int next = index + order.step;
    if (next < scan_limit)
        return next;
    next = next - scan_limit + order.wrap_step;
    return next > order.last_start ? scan_ended : next;
}

// The attribute bits that a space shows, its background: bits 4-6, and with iCE
// colours the top bit too, the bright half of the background rather than blink.
inline constexpr std::uint8_t blinking_background_bits = 0x70;
inline constexpr std::uint8_t ice_background_bits = 0xF0;

constexpr std::uint8_t background_bits_for(bool ice_colours)
{
    return ice_colours ? ice_background_bits : blinking_background_bits;
}

struct Cell {
    std::uint8_t character;
    std::uint8_t attribute;
};

// A character 0, or a glyph in its own background colour (bright bit clear, or with
// iCE colours both bright), cannot be seen: the cell is a space in its attribute.
constexpr Cell normalised_cell(std::uint8_t character, std::uint8_t attribute,
                               std::uint8_t background_bits = blinking_background_bits)
{
    // Whole-value tests rather than branches: they follow the screen's bytes.
    const bool unseen =
        (character == 0) | (((attribute & background_bits) >> 4) == (attribute & 0x0F));
    return {unseen ? space : character, attribute};
}

inline Cell normalised_cell(const ScreenImage& image, int index,
                            std::uint8_t background_bits = blinking_background_bits)
{
    return normalised_cell(image[index], image[index + 1], background_bits);
}

// The never-drawn bytes as one bit each; all of them are control characters.
inline constexpr std::uint32_t never_drawn_below_32 = [] {
    std::uint32_t bits = 0;
    for (const std::uint8_t byte : dos::never_drawn_bytes)
        bits |= std::uint32_t{1} << byte;
    return bits;
}();
static_assert([] {
    for (int byte = 0; byte < 256; ++byte)
        if (dos::is_never_drawn(static_cast<std::uint8_t>(byte))
            != (byte < 32 && ((never_drawn_below_32 >> byte) & 1) != 0))
            return false;
    return true;
}());

// Whether a normalised cell must be drawn on a screen just cleared to 07h.
constexpr bool cell_is_visible(const Cell& cell,
                               std::uint8_t background_bits = blinking_background_bits)
{
    const bool never_drawn =
        (cell.character < 32) & (((never_drawn_below_32 >> (cell.character & 31)) & 1) != 0);
    const bool blank_space =
        (cell.character == space) & ((cell.attribute & background_bits) == blank_background);
    return !((cell.attribute == 0) | never_drawn | blank_space);
}

// Whether any cell of a screen row (80 cells, character and attribute bytes) would be
// drawn: the plain form, a cell at a time.
inline bool row_draws_plainly(const std::uint8_t* cells,
                              std::uint8_t background_bits = blinking_background_bits)
{
    for (std::size_t at = 0; at < 2 * dos::screen_columns; at += 2)
        if (cell_is_visible(normalised_cell(cells[at], cells[at + 1], background_bits), background_bits))
            return true;
    return false;
}

// The same, passing over four blank cells (a space in light grey on black, as a clear
// or a scroll leaves them) at a time: most rows of a picture kept as pages are empty
// up to where they draw, and -P asks this of every row that scrolls off.
inline bool row_draws(const std::uint8_t* cells, std::uint8_t background_bits = blinking_background_bits)
{
    constexpr std::uint8_t blank_cells[8] = {space, normal_attribute, space, normal_attribute,
                                             space, normal_attribute, space, normal_attribute};
    std::uint64_t four_blanks;
    std::memcpy(&four_blanks, blank_cells, sizeof four_blanks);
    for (std::size_t at = 0; at < 2 * dos::screen_columns; at += 8) {
        std::uint64_t four;
        std::memcpy(&four, cells + at, sizeof four);
        if (four == four_blanks)
            continue;
        for (std::size_t cell = at; cell < at + 8; cell += 2)
            if (cell_is_visible(normalised_cell(cells[cell], cells[cell + 1], background_bits),
                                background_bits))
                return true;
    }
    return false;
}

} // namespace veldran
