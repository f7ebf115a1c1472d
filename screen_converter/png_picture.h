#pragma once
// A PNG picture of text rows as the VGA text screen shows them: 8x16 pixels a cell
// (640 pixels a row of 80 cells), the glyphs of code page 437 (vga_font.h), the 16
// VGA colours (dos::pc_colour_rgb). A blinking cell is drawn as it shows when on, on
// its dark background, unless iCE colours make the attribute's top bit a bright
// background. The picture is made a pixel row at a time and handed to a ScreenSink
// as libpng writes it, so no more than a row is held whatever the height.
#include "screen_converter/screen_encoder.h"

#include <cstddef>
#include <cstdint>

namespace veldran {

inline constexpr int png_cell_width = 8;
inline constexpr int png_cell_height = 16;
inline constexpr int png_width = dos::screen_columns * png_cell_width; // 640

class PngPicture {
public:
    explicit PngPicture(ScreenSink& sink);
    ~PngPicture();
    PngPicture(const PngPicture&) = delete;
    PngPicture& operator=(const PngPicture&) = delete;

    // Each returns 0, or the sink's status when it refused bytes (ENOMEM when libpng
    // could not go on for want of memory); after a failure the picture is dead.

    // The picture's header: `text_rows` rows of 80 cells (at least one).
    int begin(long text_rows);
    // One row of 80 cells, 160 bytes in the ScreenImage layout.
    int add_row(const std::uint8_t* cells, bool ice_colours);
    // After the last row: the end of the picture.
    int finish();

    // Rows 1-23 of a screen as a picture of their own.
    static int write_screen(const ScreenImage& image, bool ice_colours, ScreenSink& sink);

private:
    struct Writer;
    Writer* writer_;
};

} // namespace veldran
