#pragma once
// One screen encoded and played on a fresh emulated console, with what a test needs
// to judge the pair: how the stream reached the sink and where the played screen
// first looks different from the original.
#include "screen_converter/screen_encoder.h"

#include <cstddef>
#include <cstdint>

namespace veldran {

struct RoundTrip {
    int status = 0;                  // what encode_screen returned
    std::size_t stream_bytes = 0;
    int chunks = 0;
    std::size_t largest_chunk = 0;
    std::size_t smallest_inner_chunk = 0; // smallest chunk but the last; 0 with one chunk
    std::size_t last_chunk = 0;
    int difference = -1;             // first_visible_difference of the played screen
    std::uint8_t final_attribute = 0; // the console's attribute after the stream
    bool console_ended = false;      // a Ctrl-Z reached the console

    // The stream kept the buffer bounds and the played screen looks like the original,
    // with the console back at 07h.
    bool holds() const;
};

// With `ice_colours`, encoded for iCE colours and judged as they show it.
RoundTrip round_trip(const ScreenImage& image, const ScanOrder& order, bool ice_colours = false);

} // namespace veldran
