/*
 * Turns text cells into rows of 4-bit palette numbers and lets libpng compress them into a
 * ScreenSink. A picture is made by one begin, as many add_row calls as begin announced, then
 * finish. The Writer behind the class holds the libpng structures, the pixel rows of one text row
 * and the first failure. Errors inside libpng come back by longjmp to the method that called it,
 * which marks the picture dead and returns a status.
 */
#include "screen_converter/png_picture.h"

#include "screen_converter/vga_font.h"

#include "dos_runtime/nearest_pc_colour.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <new>

namespace veldran {

namespace {

constexpr int row_bytes = png_width / 2; // 4 bits a pixel: the colour's number

// For each scan line of a glyph, the four bytes of its eight pixels with every pixel
// that is set a nibble of ones: a cell's pixels are then its foreground where the
// mask is set and its background elsewhere, four bytes at a time.
constexpr std::array<std::uint32_t, 256> make_pixel_masks()
{
    std::array<std::uint32_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        std::uint8_t bytes[4] = {};
        for (int pixel = 0; pixel < 8; ++pixel)
            if (bits & (0x80 >> pixel))
                bytes[pixel / 2] |= pixel % 2 == 0 ? 0xF0 : 0x0F;
        // In memory order, whatever the machine's byte order.
        masks[static_cast<std::size_t>(bits)] =
            static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }
    return masks;
}
constexpr std::array<std::uint32_t, 256> pixel_masks = make_pixel_masks();

// Gives the word whose bytes in memory are lowest first. A little-endian machine gets the same
// number back; a big-endian one gets F000000Fh for 0F0000F0h, so add_row can copy whole words into
// the pixels on either.
std::uint32_t in_memory_order(std::uint32_t little_endian)
{
    std::uint8_t bytes[4] = {static_cast<std::uint8_t>(little_endian), static_cast<std::uint8_t>(little_endian >> 8),
                             static_cast<std::uint8_t>(little_endian >> 16), static_cast<std::uint8_t>(little_endian >> 24)};
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

} // namespace

struct PngPicture::Writer {
    ScreenSink& sink;
    png_structp png = nullptr;
    png_infop info = nullptr;
    int status = 0; // the sink's, once it refused
    bool dead = false;
    std::uint8_t pixels[png_cell_height][row_bytes];
    std::uint32_t masks[256];

    explicit Writer(ScreenSink& to) : sink(to)
    {
        for (int i = 0; i < 256; ++i)
            masks[i] = in_memory_order(pixel_masks[static_cast<std::size_t>(i)]);
    }

    // A sink's refusal or begin's EFBIG is in status by now; a failure that left status at 0 is
    // reported as ENOMEM.
    int failure()
    {
        dead = true;
        return status != 0 ? status : ENOMEM;
    }

    static void write_bytes(png_structp png, png_bytep bytes, png_size_t count)
    {
        auto* self = static_cast<Writer*>(png_get_io_ptr(png));
        if (self->status == 0)
            self->status = self->sink.take(bytes, count);
        // The status is stored before this because png_error does not return: it ends in error
        // below, which jumps out of libpng.
        if (self->status != 0)
            png_error(png, "the output refused the picture");
    }
    // An empty function rather than a null pointer, for which libpng may use its default flush,
    // and that one expects a FILE.
    static void flush(png_structp) {}
    static void no_warning(png_structp, png_const_charp) {}
    static void error(png_structp png, png_const_charp)
    {
        png_longjmp(png, 1);
    }
};

PngPicture::PngPicture(ScreenSink& sink) : writer_(new Writer(sink)) {}

PngPicture::~PngPicture()
{
    png_destroy_write_struct(&writer_->png, &writer_->info);
    delete writer_;
}

int PngPicture::begin(long text_rows)
{
    Writer& w = *writer_;
    // The height in pixels must fit PNG's 31 bits: at 16 lines a row, 134217727 rows are the most.
    if (text_rows < 1 || text_rows > static_cast<long>(PNG_UINT_31_MAX / png_cell_height))
        return w.status = EFBIG, w.failure();
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, Writer::error, Writer::no_warning);
    if (!w.png)
        return w.failure();
    w.info = png_create_info_struct(w.png);
    if (!w.info)
        return w.failure();
    // A jump lands here with a nonzero result. Each method that writes through libpng sets its own
    // landing place, since one set in a method that has returned can no longer be jumped to.
    if (setjmp(png_jmpbuf(w.png)))
        return w.failure();
    png_set_write_fn(w.png, &w, Writer::write_bytes, Writer::flush);
    // libpng's default limit of a million rows is for readers; a tall picture is more.
    png_set_user_limits(w.png, png_width, PNG_UINT_31_MAX);
    png_set_IHDR(w.png, w.info, png_width, static_cast<png_uint_32>(text_rows * png_cell_height), 4,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = png_color{dos::pc_colour_rgb[i].red, dos::pc_colour_rgb[i].green, dos::pc_colour_rgb[i].blue};
    png_set_PLTE(w.png, w.info, palette, 16);
    png_write_info(w.png, w.info);
    return 0;
}

int PngPicture::add_row(const std::uint8_t* cells, bool ice_colours)
{
    Writer& w = *writer_;
    if (w.dead)
        return w.failure();
    for (int column = 0; column < dos::screen_columns; ++column) {
        const std::uint8_t character = cells[column * 2];
        const std::uint8_t attribute = cells[column * 2 + 1];
        // The multiplication repeats a colour number in all eight nibbles. Attribute 1Eh gives
        // foreground EEEEEEEEh and background 11111111h; with the mask 0F0000F0h the word is
        // 1E1111E1h, colour 14 at both ends and 1 between.
        const std::uint32_t foreground = (attribute & 0x0Fu) * 0x11111111u;
        const unsigned background_colour = (attribute >> 4 & 0x07u) | (ice_colours && (attribute & 0x80) ? 8u : 0u);
        const std::uint32_t background = background_colour * 0x11111111u;
        const std::uint8_t* glyph = vga_font[character];
        for (int line = 0; line < png_cell_height; ++line) {
            const std::uint32_t mask = w.masks[glyph[line]];
            const std::uint32_t four = (foreground & mask) | (background & ~mask);
            std::memcpy(&w.pixels[line][column * 4], &four, 4);
        }
    }
    // The cells are painted before this point, so a jump only cuts short the writing, and the
    // failure path uses nothing but w, which has not changed since.
    if (setjmp(png_jmpbuf(w.png)))
        return w.failure();
    for (int line = 0; line < png_cell_height; ++line)
        png_write_row(w.png, w.pixels[line]);
    return 0;
}

int PngPicture::finish()
{
    Writer& w = *writer_;
    if (w.dead)
        return w.failure();
    if (setjmp(png_jmpbuf(w.png)))
        return w.failure();
    png_write_end(w.png, nullptr);
    return 0;
}

int PngPicture::write_screen(const ScreenImage& image, bool ice_colours, ScreenSink& sink)
{
    constexpr int rows = 23;
    PngPicture picture(sink);
    if (const int status = picture.begin(rows))
        return status;
    for (int row = 0; row < rows; ++row)
        if (const int status = picture.add_row(image.data() + row * dos::screen_columns * 2, ice_colours))
            return status;
    return picture.finish();
}

} // namespace veldran
