#pragma once
// How a terminal that speaks UTF-8 shows each character byte of the text screen.
#include <cstdint>

namespace dos {

// The glyph of a code page 437 byte as a NUL-terminated UTF-8 string: the graphic
// glyphs the PC showed for the control bytes too (1 is a smiling face, 7Fh a house),
// 0 as a space and FFh as a no-break space.
const char* cp437_glyph(std::uint8_t byte);

} // namespace dos
