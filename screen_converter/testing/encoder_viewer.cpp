/*
 * Reduces each cell to a canonical look, so that different bytes which appear alike compare equal,
 * then scans two screens for the first mismatch. Fields a look does not use are set to 0, because
 * equality compares them too.
 */
#include "screen_converter/testing/encoder_viewer.h"

#include "dos_runtime/never_drawn.h"

namespace veldran {

namespace {

constexpr int encoded_rows = 23;
constexpr std::uint8_t space = 0x20;
constexpr std::uint8_t full_block = 0xDB;

} // namespace

CellLook look_of(std::uint8_t character, std::uint8_t attribute)
{
    const std::uint8_t foreground_bright = attribute & 0x0F;
    const std::uint8_t background = (attribute >> 4) & 0x07;
    // The background has no bright bit, so a bright foreground never matches it: 77h turns the
    // character into a space, 7Fh keeps it.
    if (character == 0 || foreground_bright == background)
        character = space;

    constexpr CellLook blank{CellLook::Kind::blank, 0, 0};
    if (attribute == 0 || dos::is_never_drawn(character))
        return blank;
    if (character == space)
        return background == 0 ? blank : CellLook{CellLook::Kind::solid, 0, background};
    if (character == full_block && (attribute & 0x80) == 0)
        return foreground_bright == 0 ? blank
                                      : CellLook{CellLook::Kind::solid, 0, foreground_bright};
    return {CellLook::Kind::glyph, character, attribute};
}

int first_visible_difference(const dos::ScreenImage& original, const dos::ScreenImage& played)
{
    // 23 * 80 * 2 = 3680: from this byte on the original is ignored and the played cell must be
    // blank.
    constexpr int first_unencoded = encoded_rows * dos::screen_columns * 2;
    for (int i = 0; i < static_cast<int>(dos::screen_bytes); i += 2) {
        const CellLook seen = look_of(played[i], played[i + 1]);
        const CellLook wanted = i < first_unencoded ? look_of(original[i], original[i + 1])
                                                    : CellLook{CellLook::Kind::blank, 0, 0};
        if (!(seen == wanted))
            return i;
    }
    return -1;
}

} // namespace veldran
