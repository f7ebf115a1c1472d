#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace dos {

// A text-mode screen as video memory holds it: 25 rows of 80 cells stored row by
// row, each cell a character byte (code page 437) then an attribute byte: bits 0-2
// foreground, bit 3 bright, bits 4-6 background, bit 7 blink.
inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;
inline constexpr std::size_t screen_bytes = screen_rows * screen_columns * 2; // 4000

using ScreenImage = std::array<std::uint8_t, screen_bytes>;

} // namespace dos
