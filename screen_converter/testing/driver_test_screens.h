#pragma once
// What the driver's tests build screens from and compare them by.
#include "dos_runtime/ansi_console.h"
#include "dos_runtime/never_drawn.h"
#include "dos_runtime/screen_image.h"

#include <cstdint>
#include <string>

namespace veldran::driver_testing {

inline std::string image_bytes(const dos::ScreenImage& image)
{
    return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

// A screen of spaces in 07h with the text written at the row and column (from 1).
inline dos::ScreenImage screen_with_text(int row, int column, const std::string& text,
                                         std::uint8_t attribute = 0x07)
{
    dos::ScreenImage image{};
    for (std::size_t i = 0; i < image.size(); i += 2) {
        image[i] = ' ';
        image[i + 1] = 0x07;
    }
    std::size_t at = static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2;
    for (char c : text) {
        image[at] = static_cast<std::uint8_t>(c);
        image[at + 1] = attribute;
        at += 2;
    }
    return image;
}

// The screen a fresh console shows after the bytes.
inline dos::ScreenImage played(const std::string& bytes)
{
    dos::AnsiConsole console;
    console.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return console.screen();
}

// How a cell looks to a viewer, as one number: a solid cell of one colour (blank is
// solid black), or the character with its colours and blink.
inline std::uint32_t cell_look(std::uint8_t character, std::uint8_t attribute)
{
    constexpr std::uint32_t solid = 0x10000;
    const int foreground = attribute & 0x07;
    const int background = (attribute >> 4) & 0x07;
    const bool bright = (attribute & 0x08) != 0;
    const bool blink = (attribute & 0x80) != 0;
    // The encoder's normalisation: a NUL, or a glyph in its own background colour,
    // is a space.
    if (character == 0 || (foreground == background && !bright))
        character = ' ';
    // A cell in attribute 0, or holding a byte the console acts on, is never drawn.
    if (attribute == 0 || dos::is_never_drawn(character))
        return solid;
    if (character == ' ')
        return solid | static_cast<std::uint32_t>(background);
    if (character == 0xDB && !blink)
        return solid | static_cast<std::uint32_t>(attribute & 0x0F);
    return static_cast<std::uint32_t>(character) << 8 | attribute;
}

// "" when the two screens look the same over the rows, else the first difference.
inline std::string look_difference(const dos::ScreenImage& expected, const dos::ScreenImage& got,
                                   int first_row = 1, int last_row = 23)
{
    for (int row = first_row; row <= last_row; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const std::size_t at = static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2;
            if (cell_look(expected[at], expected[at + 1]) != cell_look(got[at], got[at + 1]))
                return "row " + std::to_string(row) + " column " + std::to_string(column) +
                       ": expected byte " + std::to_string(expected[at]) + " in " +
                       std::to_string(expected[at + 1]) + ", shown byte " +
                       std::to_string(got[at]) + " in " + std::to_string(got[at + 1]);
        }
    }
    return {};
}

// The same, against a blank screen (rows 24 and 25 after an encoded stream).
inline std::string blank_difference(const dos::ScreenImage& got, int first_row, int last_row)
{
    dos::ScreenImage blank{};
    return look_difference(blank, got, first_row, last_row);
}

} // namespace veldran::driver_testing
