/*
 * Reduces each cell to what a viewer would see, then compares two screens by those looks instead
 * of by their bytes. Different bytes can therefore match, while the rows past the encoded ones are
 * held to blank whatever the original has there.
 */
#include "screen_converter/testing/encoder_viewer.h"

#include "dos_runtime/never_drawn.h"

namespace veldran {

namespace {

constexpr int encoded_rows = 23;
constexpr std::uint8_t space = 0x20;
constexpr std::uint8_t full_block = 0xDB;

} // namespace

CellLook look_of(std::uint8_t character, std::uint8_t attribute, bool ice_colours)
{
    const std::uint8_t foreground_bright = attribute & 0x0F;
    const std::uint8_t background = ice_colours ? attribute >> 4 : (attribute >> 4) & 0x07;
    const bool blink = !ice_colours && (attribute & 0x80) != 0;
    // Attribute 99h keeps its glyph under blink rules (9 on 1), but with iCE colours it is 9 on 9
    // and becomes a space.
    if (character == 0 || foreground_bright == background)
        character = space;

    constexpr CellLook blank{CellLook::Kind::blank, 0, 0};
    if (attribute == 0 || dos::is_never_drawn(character))
        return blank;
    // The unused character stays 0 because equality compares all the fields: a space in 1Fh and a
    // full block in 01h both give solid 1.
    if (character == space)
        return background == 0 ? blank : CellLook{CellLook::Kind::solid, 0, background};
    if (character == full_block && !blink)
        return foreground_bright == 0 ? blank
                                      : CellLook{CellLook::Kind::solid, 0, foreground_bright};
    return {CellLook::Kind::glyph, character, attribute};
}

int first_visible_difference(const dos::ScreenImage& original, const dos::ScreenImage& played,
                             bool ice_colours)
{
    // 23 * 80 * 2 = 3680, the byte offset of row 24's first cell.
    constexpr int first_unencoded = encoded_rows * dos::screen_columns * 2;
    for (int i = 0; i < static_cast<int>(dos::screen_bytes); i += 2) {
        const CellLook seen = look_of(played[i], played[i + 1], ice_colours);
        const CellLook wanted = i < first_unencoded ? look_of(original[i], original[i + 1], ice_colours)
                                                    : CellLook{CellLook::Kind::blank, 0, 0};
        if (!(seen == wanted))
            return i;
    }
    return -1;
}

} // namespace veldran
