#pragma once
// For the tests of --png: a PNG file read back with libpng into red, green and blue
// pixels, whatever colour type it was written in.
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace veldran::driver_testing {

struct DecodedPng {
    std::string fault; // "" when the file is a whole PNG image
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb; // height rows of width pixels, 3 bytes each
    bool ends_at_its_end = false;  // nothing after the image's end chunk

    const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const
    {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

namespace png_reading {

struct Source {
    const std::string& bytes;
    std::size_t at = 0;
};

inline void read_bytes(png_structp png, png_bytep into, png_size_t count)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->at < count)
        png_error(png, "the file ends inside the image");
    std::memcpy(into, source->bytes.data() + source->at, count);
    source->at += count;
}

inline void no_warning(png_structp, png_const_charp) {}

// Fills `image`; false on a libpng error. No C++ object with a destructor lives in
// this frame across the jump.
inline bool decode(Source& source, DecodedPng& image, png_structp png, png_infop info,
                   std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &source, read_bytes);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(image.width) * 3)
        png_error(png, "not 8-bit RGB after the transforms");
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    rows.resize(image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        rows[y] = image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

} // namespace png_reading

inline DecodedPng decode_png(const std::string& bytes)
{
    DecodedPng image;
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
        image.fault = "no PNG signature";
        return image;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, png_reading::no_warning);
    png_infop info = png_create_info_struct(png);
    png_reading::Source source{bytes};
    std::vector<png_bytep> rows;
    if (!png_reading::decode(source, image, png, info, rows))
        image.fault = "libpng cannot read the image";
    png_destroy_read_struct(&png, &info, nullptr);
    image.ends_at_its_end = source.at == bytes.size();
    return image;
}

} // namespace veldran::driver_testing
