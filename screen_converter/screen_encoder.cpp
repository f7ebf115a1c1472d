#include "screen_converter/screen_encoder.h"

namespace veldran {

// Placeholder until the encoder lands: the preamble alone.
int encode_screen(const ScreenImage&, const ScanOrder&, ScreenSink& sink)
{
    static const std::uint8_t preamble[] = {0x1b, '[', '0', 'm', 0x1b, '[', '2', 'J'};
    return sink.take(preamble, sizeof preamble);
}

} // namespace veldran
