#pragma once
// The two orders in which colours are numbered. A PC attribute numbers them 0 black,
// 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 white; ANSI colour sequences
// (30-37, 40-47) number them black, red, green, yellow, blue, magenta, cyan, white.
// The orders differ by blue and red, and cyan and brown, trading places, so the one
// table turns either into the other.
#include <array>
#include <cstdint>

namespace dos {

inline constexpr std::array<std::uint8_t, 8> other_colour_order = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t ansi_colour_of_pc(std::uint8_t pc_colour)
{
    return other_colour_order[pc_colour & 0x07];
}

constexpr std::uint8_t pc_colour_of_ansi(std::uint8_t ansi_colour)
{
    return other_colour_order[ansi_colour & 0x07];
}

// The digit that names a PC colour in an ANSI colour sequence ('4' for PC 1, blue).
constexpr char ansi_colour_digit(std::uint8_t pc_colour)
{
    return static_cast<char>('0' + ansi_colour_of_pc(pc_colour));
}

static_assert([] {
    for (std::uint8_t colour = 0; colour < 8; ++colour)
        if (pc_colour_of_ansi(ansi_colour_of_pc(colour)) != colour)
            return false;
    return true;
}(), "one table serves both directions only while it is its own inverse");

} // namespace dos
