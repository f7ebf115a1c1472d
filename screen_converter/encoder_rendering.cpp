#include "screen_converter/encoder_rendering.h"

namespace veldran {

namespace {

// Foreground colours for which a lone block is better sent as a space in that
// background: blue, green, red and brown (bits 1, 2, 4 and 6).
constexpr unsigned block_as_space_colours = 0x56;

constexpr std::uint8_t as_background(std::uint8_t colour)
{
    return static_cast<std::uint8_t>(colour << 4);
}

// The rules below are written with `shown` the attribute bits a space shows (its
// background; with iCE colours the top bit too) and `unshown` the others. Without iCE
// colours they are 70h and 8Fh.

// When neither the terminal's attribute nor the next differing cell gives a cheaper
// attribute: keep as much of the current attribute as the cell's look allows.
void apply_fallback(std::uint8_t current, CellRendering& cell, std::uint8_t shown)
{
    const auto unshown = static_cast<std::uint8_t>(~shown);
    std::uint8_t& ch = cell.character;
    std::uint8_t& target = cell.attribute;
    if (target == normal_attribute)
        return;
    if (ch == full_block && (target & bright_bit) == 0
        && (((block_as_space_colours >> foreground(target)) & 1) != 0
            || keeps_bits_lacking(current, target))) {
        ch = space;
        target = as_background(foreground(target));
    }
    if (ch == space)
        target = static_cast<std::uint8_t>((target & shown) | (current & unshown));
    else if (keeps_bits_lacking(current, target))
        target = target & 0x8F;
    else
        target = static_cast<std::uint8_t>((target & 0x8F) | (current & 0x70));
}

// A space or block needs a new attribute: the first visible cell along the scan that
// does not render the same lends it what the space or block does not show.
void look_ahead(LookAhead& look, int index, int position, std::uint8_t current,
                CellRendering& cell, std::uint8_t shown)
{
    const auto unshown = static_cast<std::uint8_t>(~shown);
    const std::uint8_t ch = cell.character;
    const std::uint8_t target = cell.attribute;
    const LookAheadResult found = look.from(index, position, ch, target);
    if (!found.found)
        return;
    const std::uint8_t ahead = found.character;             // L
    const std::uint8_t ahead_attribute = found.attribute;   // LA

    std::uint8_t& new_ch = cell.character;
    std::uint8_t& new_target = cell.attribute;
    if (ahead == space || (ahead == full_block && has_blink(ahead_attribute))) {
        if (ahead != ch && ahead == space) {
            new_target = static_cast<std::uint8_t>((target & 0x8F) | (ahead_attribute & 0x70));
        } else if (ahead != ch && ahead == full_block) {
            new_target = static_cast<std::uint8_t>((target & shown) | (ahead_attribute & unshown));
        } else if (ahead == ch && ch == full_block && !has_bright_or_blink(target)) {
            new_ch = space;
            new_target = static_cast<std::uint8_t>(as_background(foreground(target))
                                                   | (ahead_attribute & unshown));
        } else {
            apply_fallback(current, cell, shown);
        }
        return;
    }
    if ((ch == space && (target & 0xF8) == (ahead_attribute & 0xF8))
        || (ch == full_block && (target & 0x8F) == (ahead_attribute & 0x8F)))
        new_target = ahead_attribute;
    else
        apply_fallback(current, cell, shown);
}

} // namespace

void choose_cell_rendering(LookAhead& look, int index, int position, std::uint8_t current,
                           std::uint8_t last_character, CellRendering& cell,
                           std::uint8_t shown)
{
    std::uint8_t& ch = cell.character;
    std::uint8_t& target = cell.attribute;
    // 1. A space with the current background, bright bit and blink.
    if (ch == space && (target & 0xF8) == (current & 0xF8)) {
        target = current;
        return;
    }
    // 2. A steady block with the current foreground, bright bit and blink.
    if (ch == full_block && !has_blink(target) && (target & 0x8F) == (current & 0x8F)) {
        target = current;
        return;
    }
    // 3. A plain block whose colour is the current background: a space.
    if (ch == full_block && !has_bright_or_blink(target)
        && as_background(foreground(target)) == (current & shown)) {
        ch = space;
        target = current;
        return;
    }
    // 4. A space after a block, in the current plain foreground colour: a block.
    if (ch == space && last_character == full_block && !has_bright_or_blink(current)
        && as_background(foreground(current)) == (target & shown)) {
        ch = full_block;
        target = current;
        return;
    }
    // 5. Any other space or steady block: the look-ahead decides.
    if (ch == space || (ch == full_block && !has_blink(target)))
        look_ahead(look, index, position, current, cell, shown);
    // 6. Anything else is sent as it is.
}

} // namespace veldran
