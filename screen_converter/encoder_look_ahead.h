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
// block) in `attribute`. `differing` receives the index of the first visible cell
// that renders otherwise, or scan_ended.
LookAheadResult search_ahead(const ScreenImage& image, const ScanOrder& order, int index,
                             std::uint8_t character, std::uint8_t attribute, int& differing);

class LookAhead {
public:
    LookAhead(const ScreenImage& image, const ScanOrder& order) : image_(image), order_(order) {}

    // The look-ahead from the cell at `index`, as search_ahead finds it. Calls come in
    // scan order, with reached() told of every index on the way.
    LookAheadResult from(int index, std::uint8_t character, std::uint8_t attribute);

    // The scan has come to `index`: an answer found there is no longer ahead.
    void reached(int index)
    {
        for (Memo& memo : memos_)
            if (memo.differing == index)
                memo.valid = false;
    }

private:
    // One answer for spaces and one for blocks: a long run of one of them is only
    // crossed by cells of the other that render the same.
    struct Memo {
        bool valid = false;
        std::uint8_t attribute = 0;
        int differing = scan_ended;
        LookAheadResult result{};
    };

    const ScreenImage& image_;
    const ScanOrder& order_;
    Memo memos_[2];
};

} // namespace veldran
