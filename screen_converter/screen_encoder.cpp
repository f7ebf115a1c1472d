#include "screen_converter/screen_encoder.h"

#include "screen_converter/encoder_cells.h"
#include "screen_converter/encoder_rendering.h"
#include "screen_converter/encoder_stream.h"

namespace veldran {

int encode_screen(const ScreenImage& image, const ScanOrder& order, ScreenSink& sink)
{
    EncoderStream stream;
    LookAhead look(image, order);
    for (int index = 0; index != scan_ended; index = next_scan_index(index, order)) {
        look.reached(index);
        const Cell cell = normalised_cell(image, index);
        if (!cell_is_visible(cell))
            continue;
        CellRendering rendering{cell.character, cell.attribute};
        // Only a space or a block may be drawn otherwise than it is.
        if (rendering.attribute != stream.current_attribute()
            && (rendering.character == space || rendering.character == full_block))
            choose_cell_rendering(look, index, stream.current_attribute(),
                                  stream.last_character(), rendering);
        if (index != stream.expected_position())
            stream.move_cursor(index, rendering.attribute);
        if (rendering.attribute != stream.current_attribute())
            stream.emit_attribute_change(rendering.attribute);
        stream.put_character(index, rendering.character);
        if (const int status = stream.flush_when_full(sink))
            return status;
    }
    return stream.finish(sink);
}

} // namespace veldran
