#include "screen_converter/screen_encoder.h"

#include "screen_converter/encoder_cells.h"
#include "screen_converter/encoder_rendering.h"
#include "screen_converter/encoder_stream.h"

namespace veldran {

namespace {

// What the cell before gives the same cell again: nothing, when it was not drawn; or,
// when drawing it changed nothing but the cursor (neither the attribute nor the last
// character), the same character, as long as the cursor is already where it goes.
// Its rendering had the same inputs, and so has the look-ahead from the next cell: a
// cell that renders like the one before cannot be the one the look-ahead stops at.
enum class Repeat : std::uint8_t { unknown, not_drawn, same_character };

} // namespace

int encode_screen(const ScreenImage& image, const ScanOrder& order, ScreenSink& sink,
                  bool ice_colours)
{
    const std::uint8_t background_bits = background_bits_for(ice_colours);
    EncoderStream stream(background_bits);
    LookAhead look(image, order, background_bits);
    Repeat repeat = Repeat::unknown;
    std::uint8_t repeated_character = 0;
    std::uint16_t previous_cell = 0;
    for (int index = 0, position = 0; index != scan_ended;
         index = next_scan_index(index, order), ++position) {
        const std::uint16_t raw_cell = static_cast<std::uint16_t>(image[index] | image[index + 1] << 8);
        if (raw_cell == previous_cell && repeat != Repeat::unknown) {
            if (repeat == Repeat::not_drawn)
                continue;
            if (index == stream.expected_position()) {
                stream.put_character(index, repeated_character);
                if (const int status = stream.flush_when_full(sink))
                    return status;
                continue;
            }
        }
        previous_cell = raw_cell;
        const Cell cell = normalised_cell(image, index, background_bits);
        if (!cell_is_visible(cell, background_bits)) {
            repeat = Repeat::not_drawn;
            continue;
        }
        const std::uint8_t attribute_before = stream.current_attribute();
        const std::uint8_t character_before = stream.last_character();
        CellRendering rendering{cell.character, cell.attribute};
        // Only a space or a block may be drawn otherwise than it is.
        if (rendering.attribute != attribute_before
            && (rendering.character == space || rendering.character == full_block))
            choose_cell_rendering(look, index, position, attribute_before, character_before,
                                  rendering, background_bits);
        if (index != stream.expected_position())
            stream.move_cursor(index, rendering.attribute);
        if (rendering.attribute != stream.current_attribute())
            stream.emit_attribute_change(rendering.attribute);
        stream.put_character(index, rendering.character);
        const bool unchanged = stream.current_attribute() == attribute_before
                               && rendering.character == character_before;
        repeat = unchanged ? Repeat::same_character : Repeat::unknown;
        repeated_character = rendering.character;
        if (const int status = stream.flush_when_full(sink))
            return status;
    }
    return stream.finish(sink);
}

} // namespace veldran
