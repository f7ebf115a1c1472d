// Any screen image (the first 4000 bytes, zeros where the input is shorter) in the
// scan order that the low bit of byte 4001 chooses: the stream must keep the buffer
// bounds and, played on a fresh console, show the same screen.
#include "screen_converter/testing/encoder_round_trip.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    veldran::ScreenImage image{};
    std::copy_n(data, std::min(size, image.size()), image.begin());
    const bool vertical = size > image.size() && (data[image.size()] & 1) != 0;
    const veldran::RoundTrip trip =
        veldran::round_trip(image, vertical ? veldran::vertical_scan : veldran::horizontal_scan);
    if (!trip.holds())
        std::abort();
    return 0;
}
