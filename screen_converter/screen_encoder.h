#pragma once
#include "dos_runtime/screen_image.h"

#include <cstddef>
#include <cstdint>

namespace veldran {

using dos::ScreenImage;

// The order in which the encoder visits cells: step, wrap step, last start.
struct ScanOrder {
    std::int16_t step;
    std::int16_t wrap_step;
    std::int16_t last_start;
};
inline constexpr ScanOrder horizontal_scan{2, 2, 0};
inline constexpr ScanOrder vertical_scan{160, 2, 158};

// Receives each chunk of the encoded stream; returns 0, or a non-zero status that
// stops the encoding at once.
class ScreenSink {
public:
    virtual int take(const std::uint8_t* bytes, std::size_t count) = 0;

protected:
    ~ScreenSink() = default;
};

// Encodes rows 1-23 of the image as an ANSI stream that redraws it, handing the
// stream to the sink in chunks of a little over 512 bytes. Returns 0, or the sink's
// status at its first failure. The order is horizontal_scan or vertical_scan.
// With `ice_colours` the stream is for a display on which the attribute's top bit is
// a bright background: it starts with ESC[?33h (which the DOS driver ignores), and
// no cell is drawn otherwise than it is where that would look the same only if the
// top bit were blink.
int encode_screen(const ScreenImage& image, const ScanOrder& order, ScreenSink& sink,
                  bool ice_colours = false);

} // namespace veldran
