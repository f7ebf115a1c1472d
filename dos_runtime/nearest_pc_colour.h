#pragma once
// Colours from outside the PC's sixteen brought to the nearest of them: the colours of
// the 256-colour table and 24-bit red, green and blue, as art of today writes them.
#include <array>
#include <cstdint>

namespace dos {

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// The sixteen colours a VGA shows, by PC colour number: 0-7 dark, 8-15 their bright
// halves (8 dark grey, 14 yellow, 15 white).
inline constexpr std::array<Rgb, 16> pc_colour_rgb = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The PC colour (0-15) nearest to the colour, by the sum of the squares of the
// differences; of two as near, the lower number.
constexpr std::uint8_t nearest_pc_colour(Rgb colour)
{
    std::uint8_t nearest = 0;
    long best = -1;
    for (std::uint8_t pc = 0; pc < 16; ++pc) {
        const long red = colour.red - pc_colour_rgb[pc].red;
        const long green = colour.green - pc_colour_rgb[pc].green;
        const long blue = colour.blue - pc_colour_rgb[pc].blue;
        const long distance = red * red + green * green + blue * blue;
        if (best < 0 || distance < best) {
            best = distance;
            nearest = pc;
        }
    }
    return nearest;
}

// Entry n of the 256-colour table: 0-15 the sixteen colours in ANSI order (black,
// red, green, yellow, blue, magenta, cyan, white, then the bright ones), 16-231 a cube
// of six levels of red, green and blue (n - 16 = 36 r + 6 g + b), 232-255 greys from
// dark to light.
constexpr Rgb colour_table_256(std::uint8_t n)
{
    constexpr std::uint8_t system[16][3] = {
        {0x00, 0x00, 0x00}, {0xAA, 0x00, 0x00}, {0x00, 0xAA, 0x00}, {0xAA, 0x55, 0x00},
        {0x00, 0x00, 0xAA}, {0xAA, 0x00, 0xAA}, {0x00, 0xAA, 0xAA}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0xFF, 0x55, 0x55}, {0x55, 0xFF, 0x55}, {0xFF, 0xFF, 0x55},
        {0x55, 0x55, 0xFF}, {0xFF, 0x55, 0xFF}, {0x55, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
    };
    constexpr std::uint8_t cube_levels[6] = {0, 95, 135, 175, 215, 255};
    if (n < 16)
        return {system[n][0], system[n][1], system[n][2]};
    if (n < 232) {
        const int cube = n - 16;
        return {cube_levels[cube / 36], cube_levels[cube / 6 % 6], cube_levels[cube % 6]};
    }
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (n - 232));
    return {grey, grey, grey};
}

// The nearest PC colour of every entry of the 256-colour table.
inline constexpr std::array<std::uint8_t, 256> nearest_of_colour_table = [] {
    std::array<std::uint8_t, 256> table{};
    for (int n = 0; n < 256; ++n)
        table[n] = nearest_pc_colour(colour_table_256(static_cast<std::uint8_t>(n)));
    return table;
}();

} // namespace dos
