#pragma once
// For the tests of -P: the picture that ANSI text draws, worked out the slow way. The
// text is played a byte at a time on a console of the test's own, and whenever the
// count of scrolled rows grows, the top row of the screen before that byte is the
// row that went off; the picture is those rows, then the final screen's 25, without
// the rows at its end of which no cell would be drawn. And the picture of a screen
// image of any height, which is its rows.
#include "screen_converter/testing/driver_test_screens.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace veldran::driver_testing {

using PictureRow = std::array<std::uint8_t, 160>;

// Whether the encoder draws the cell on a screen cleared to 07h: not a NUL, nor a
// glyph in its own background colour (bright clear) turned into a space, nor a
// space on black, nor attribute 0, nor a byte the console acts on.
inline bool model_cell_drawn(std::uint8_t character, std::uint8_t attribute)
{
    const bool unseen = character == 0 || (attribute & 0x0F) == ((attribute >> 4) & 0x07);
    if (unseen)
        character = ' ';
    if (attribute == 0 || dos::is_never_drawn(character))
        return false;
    return !(character == ' ' && (attribute & 0x70) == 0);
}

inline bool model_row_drawn(const PictureRow& row)
{
    for (std::size_t at = 0; at < row.size(); at += 2)
        if (model_cell_drawn(row[at], row[at + 1]))
            return true;
    return false;
}

// `text` is what is played after the console's reset and clear (no Ctrl-Z in it);
// with `line_feed_as_cr_lf` each line feed is played as CR LF, as -U does.
inline std::vector<PictureRow> model_picture(const std::string& text, bool line_feed_as_cr_lf = false)
{
    std::string bytes = "\x1b[0m\x1b[2J";
    for (const char c : text) {
        if (c == '\n' && line_feed_as_cr_lf)
            bytes += '\r';
        bytes += c;
    }
    std::vector<PictureRow> picture;
    dos::AnsiConsole console;
    dos::ScreenImage before = console.screen();
    for (const char c : bytes) {
        const long long scrolled = console.rows_scrolled();
        const auto byte = static_cast<std::uint8_t>(c);
        console.write(&byte, 1);
        if (console.rows_scrolled() != scrolled) {
            PictureRow row;
            std::copy(before.begin(), before.begin() + 160, row.begin());
            picture.push_back(row);
        }
        before = console.screen();
    }
    for (int r = 0; r < 25; ++r) {
        PictureRow row;
        std::copy(before.begin() + r * 160, before.begin() + (r + 1) * 160, row.begin());
        picture.push_back(row);
    }
    while (!picture.empty() && !model_row_drawn(picture.back()))
        picture.pop_back();
    return picture;
}

// The picture of a screen image of any height (-B -P): its rows of 160 bytes, without
// the rows at its end of which no cell would be drawn.
inline std::vector<PictureRow> model_image_picture(const std::string& image)
{
    std::vector<PictureRow> picture(image.size() / 160);
    for (std::size_t r = 0; r < picture.size(); ++r)
        std::copy(image.begin() + static_cast<std::ptrdiff_t>(r * 160),
                  image.begin() + static_cast<std::ptrdiff_t>((r + 1) * 160), picture[r].begin());
    while (!picture.empty() && !model_row_drawn(picture.back()))
        picture.pop_back();
    return picture;
}

// Page k (from 1) of the picture as the screen it should redraw: picture rows
// 23(k-1)+1 to 23k on rows 1 to 23, blank rows (spaces in 07h) after the picture's end
// and on rows 24 and 25.
inline dos::ScreenImage model_page(const std::vector<PictureRow>& picture, std::size_t k)
{
    dos::ScreenImage page = screen_with_text(1, 1, "");
    for (std::size_t r = 0; r < 23; ++r) {
        const std::size_t at = (k - 1) * 23 + r;
        if (at < picture.size())
            std::copy(picture[at].begin(), picture[at].end(), page.begin() + r * 160);
    }
    return page;
}

// How many pages -P writes for the picture: one at least.
inline std::size_t model_page_count(const std::vector<PictureRow>& picture)
{
    return picture.empty() ? 1 : (picture.size() + 22) / 23;
}

} // namespace veldran::driver_testing
