#pragma once
// The one way VELDRAN writes a cell's colours for a terminal of today:
// ESC[0;<30-37, or 90-97 when bright>;<40-47>m with ";5" for blink, or, with iCE
// colours, the top bit as a bright background (100-107) instead of blink.
#include <cstddef>
#include <cstdint>

namespace veldran {

inline constexpr std::size_t longest_colour_sequence = 16; // ESC[0;97;107m, or ESC[0;97;47;5m

// Writes the sequence for the attribute into `out` (room for longest_colour_sequence
// bytes and a NUL) and returns its length.
std::size_t colour_sequence(std::uint8_t attribute, bool ice_colours, char* out);

// The attribute's background as it is seen: 0-7, or 8-15 when iCE colours make the
// top bit a bright background.
constexpr int seen_background(std::uint8_t attribute, bool ice_colours)
{
    return ((attribute >> 4) & 0x07) | (ice_colours && (attribute & 0x80) != 0 ? 0x08 : 0);
}

} // namespace veldran
