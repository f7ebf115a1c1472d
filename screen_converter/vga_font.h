#pragma once
// The 8x16 VGA glyphs of code page 437, made at build time from the installed console
// font (make_vga_font). Each glyph is 16 scan lines from the top, one byte each, its
// leftmost pixel the top bit.
#include <cstdint>

namespace veldran {

inline constexpr int vga_glyph_width = 8;
inline constexpr int vga_glyph_height = 16;

extern const std::uint8_t vga_font[256][vga_glyph_height];

} // namespace veldran
