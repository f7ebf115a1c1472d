#pragma once
// Two screens compared as a viewer sees them, which is the promise the encoder makes:
// its stream, played on a fresh console, looks like the screen it was given. Written
// from the console's point of view, independently of the encoder's own cell rules.
#include "dos_runtime/screen_image.h"

#include <cstdint>

namespace veldran {

struct CellLook {
    enum class Kind : std::uint8_t { blank, solid, glyph };
    Kind kind;
    std::uint8_t character; // glyph only
    std::uint8_t colour;    // solid: the colour with its bright bit; glyph: the attribute

    bool operator==(const CellLook&) const = default;
};

// How one cell looks:
// - a character 0, or a glyph whose foreground equals its background (bright bit
//   clear), is a space in its own attribute;
// - attribute 0, a byte the console acts on instead of showing (BEL, BS, TAB, LF,
//   CR, Ctrl-Z, ESC), or a space on black: blank;
// - a space: a solid cell of its background colour;
// - a full block without blink: a solid cell of its foreground with its bright bit
//   (blank when that is black);
// - anything else: its character in its whole attribute.
// With iCE colours the attribute's top bit is the bright half of the background, not
// blink: the background has four bits, and a block always shows its foreground.
CellLook look_of(std::uint8_t character, std::uint8_t attribute, bool ice_colours = false);

// The first cell index (0, 2, ...) at which `played` does not look like `original`
// over rows 1-23, or at which rows 24-25 of `played` are not blank; -1 when none.
int first_visible_difference(const dos::ScreenImage& original, const dos::ScreenImage& played,
                             bool ice_colours = false);

} // namespace veldran
