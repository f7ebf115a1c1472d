/*
 * Renders a PC attribute byte as one self-contained terminal sequence, taking the colour digits
 * from the runtime's table and giving the top bit one of two meanings.
 */
#include "screen_converter/colour_sequence.h"

#include "dos_runtime/pc_colours.h"

#include <cstdio>

namespace veldran {

std::size_t colour_sequence(std::uint8_t attribute, bool ice_colours, char* out)
{
    const bool bright = (attribute & 0x08) != 0;
    const bool top_bit = (attribute & 0x80) != 0;
    const char foreground = dos::ansi_colour_digit(attribute & 0x07);
    const char background = dos::ansi_colour_digit((attribute >> 4) & 0x07);
    // The leading 0 clears what the previous cell set, such as blink. Attribute 0x8F, bright white
    // on black with the top bit set, gives ESC[0;97;40;5m, or ESC[0;97;100m with iCE colours.
    const int n = ice_colours && top_bit
                      ? std::snprintf(out, longest_colour_sequence + 1, "\x1b[0;%c%c;10%cm",
                                      bright ? '9' : '3', foreground, background)
                      : std::snprintf(out, longest_colour_sequence + 1, "\x1b[0;%c%c;4%c%sm",
                                      bright ? '9' : '3', foreground, background,
                                      top_bit ? ";5" : "");
    return static_cast<std::size_t>(n);
}

} // namespace veldran
