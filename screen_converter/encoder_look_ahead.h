#pragma once
// The encoder's look-ahead: from a space or block that needs a new attribute, the
// first visible cell along the scan that does not render the same. A run of such
// cells all look for the same distant cell, so the answer is kept while that cell is
// still ahead of the scan: each cell of the screen is then searched over about once,
// however long the runs.
#include "screen_converter/encoder_cells.h"

#include <cstdint>

namespace veldran {

// What the look-ahead found: the character and attribute that the first differing
// cell renders as (L and LA). `found` is false when the scan ended first, or when
// the differing cell was the last cell of the scan.
struct LookAheadResult {
    bool found;
    std::uint8_t character;
    std::uint8_t attribute;
};

// The search itself, from the cell at `index` holding `character` (a space or a full
// block) in `attribute`. `steps_to_differing` receives how many steps along the scan
// the first visible cell that renders otherwise lies, or -1 when there is none.
// `background_bits` are the attribute bits a space shows (encoder_cells.h).
LookAheadResult search_ahead(const ScreenImage& image, const ScanOrder& order, int index,
                             std::uint8_t character, std::uint8_t attribute,
                             int& steps_to_differing,
                             std::uint8_t background_bits = blinking_background_bits);

class LookAhead {
public:
    LookAhead(const ScreenImage& image, const ScanOrder& order,
              std::uint8_t background_bits = blinking_background_bits)
        : image_(image), order_(order), background_bits_(background_bits)
    {
    }

    // The look-ahead from the cell at `index`, the `position`th of the scan (from 0),
    // as search_ahead finds it. Calls come in scan order.
    LookAheadResult from(int index, int position, std::uint8_t character, std::uint8_t attribute)
    {
        Memo& memo = memos_[character == full_block ? 1 : 0];
        if (memo.attribute != attribute || position >= memo.differing_position)
            search(memo, index, position, character, attribute);
        return memo.result;
    }

private:
    // One answer for spaces and one for blocks, kept while the cell it was found at
    // is still ahead: a long run of one of them is only crossed by cells of the other
    // that render the same.
    struct Memo {
        std::uint8_t attribute = 0;
        int differing_position = -1; // none kept yet
        LookAheadResult result{};
    };

    void search(Memo& memo, int index, int position, std::uint8_t character,
                std::uint8_t attribute);

    const ScreenImage& image_;
    const ScanOrder& order_;
    std::uint8_t background_bits_;
    Memo memos_[2];
};

} // namespace veldran
