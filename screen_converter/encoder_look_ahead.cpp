#include "screen_converter/encoder_look_ahead.h"

namespace veldran {

LookAheadResult search_ahead(const ScreenImage& image, const ScanOrder& order, int index,
                             std::uint8_t character, std::uint8_t attribute,
                             int& steps_to_differing, std::uint8_t background_bits)
{
    const auto as_background = [](std::uint8_t colour) { return static_cast<std::uint8_t>(colour << 4); };
    const std::uint8_t ch = character;
    const std::uint8_t target = attribute;
    std::uint8_t ahead = ch;               // L
    std::uint8_t ahead_attribute = target; // LA
    steps_to_differing = -1;
    int j = index;
    for (int steps = 1;; ++steps) {
        j = next_scan_index(j, order);
        if (j == scan_ended || ahead_attribute != target || ahead != ch)
            break;
        // The cell itself once more: visible, and rendered the same (the common case).
        if (image[j] == ch && image[j + 1] == target)
            continue;
        const Cell next = normalised_cell(image, j, background_bits);
        if (!cell_is_visible(next, background_bits))
            continue;
        if (next.character == full_block && !has_bright_or_blink(next.attribute)
            && next.attribute != target
            && as_background(foreground(next.attribute)) == (target & background_bits)) {
            ahead = space; // a block that looks like a space in the target
        } else if (next.character == space && ch == full_block && next.attribute != target
                   && !has_bright_or_blink(target)
                   && as_background(foreground(target)) == (next.attribute & background_bits)) {
            ahead = full_block; // a space that looks like the block in the target
        } else {
            ahead = next.character;
            ahead_attribute = next.attribute;
        }
        if (ahead != ch || ahead_attribute != target)
            steps_to_differing = steps;
    }
    // The test comes after j has advanced: a difference found at the last cell of
    // the scan counts as nothing found.
    return {j != scan_ended, ahead, ahead_attribute};
}

void LookAhead::search(Memo& memo, int index, int position, std::uint8_t character,
                       std::uint8_t attribute)
{
    int steps = 0;
    memo.result = search_ahead(image_, order_, index, character, attribute, steps, background_bits_);
    memo.attribute = attribute;
    // Without a differing cell the answer holds to the end of the scan.
    memo.differing_position = steps < 0 ? scan_limit : position + steps;
}

} // namespace veldran
