/*
 * Encodes one screen straight into a fresh emulated console and records how that went. The sink
 * measures each chunk and plays it at once, so when encoding returns the console already holds the
 * final picture to compare. The verdict is then drawn from those figures alone.
 */
#include "screen_converter/testing/encoder_round_trip.h"

#include "dos_runtime/ansi_console.h"
#include "screen_converter/encoder_stream.h"
#include "screen_converter/testing/encoder_viewer.h"

#include <algorithm>

namespace veldran {

namespace {

class ConsoleSink final : public ScreenSink {
public:
    ConsoleSink(dos::AnsiConsole& console, RoundTrip& trip) : console_(console), trip_(trip) {}

    int take(const std::uint8_t* bytes, std::size_t count) override
    {
        // A chunk enters the minimum only when the next one arrives, since the last may be short.
        // Chunks of 9, 8 and 3 bytes leave 8 here and 3 in last_chunk.
        if (trip_.chunks > 0)
            trip_.smallest_inner_chunk = trip_.chunks == 1
                ? trip_.last_chunk
                : std::min(trip_.smallest_inner_chunk, trip_.last_chunk);
        ++trip_.chunks;
        trip_.last_chunk = count;
        trip_.largest_chunk = std::max(trip_.largest_chunk, count);
        trip_.stream_bytes += count;
        console_.write(bytes, count);
        return 0;
    }

private:
    dos::AnsiConsole& console_;
    RoundTrip& trip_;
};

} // namespace

bool RoundTrip::holds() const
{
    // An empty stream fails on last_chunk; a single chunk skips the threshold, its inner minimum
    // still being 0.
    const bool bounded = largest_chunk <= output_buffer_bytes && last_chunk > 0
        && (chunks == 1 || smallest_inner_chunk > flush_threshold);
    return status == 0 && bounded && difference < 0 && final_attribute == 0x07
        && !console_ended;
}

RoundTrip round_trip(const ScreenImage& image, const ScanOrder& order, bool ice_colours)
{
    RoundTrip trip;
    // The DOS driver's rules: the attribute bytes land as they are, whatever they mean.
    dos::AnsiConsole console;
    ConsoleSink sink(console, trip);
    trip.status = encode_screen(image, order, sink, ice_colours);
    trip.difference = first_visible_difference(image, console.screen(), ice_colours);
    trip.final_attribute = console.attribute();
    trip.console_ended = console.ended();
    return trip;
}

} // namespace veldran
