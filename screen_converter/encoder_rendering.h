#pragma once
// How a cell that needs an attribute other than the terminal's is drawn: a space
// shows only its background and a full block only its foreground, so either may be
// sent as the other, or in another attribute, when that saves an attribute change.
#include "screen_converter/encoder_cells.h"
#include "screen_converter/encoder_look_ahead.h"

namespace veldran {

// The character to send and the target attribute of one cell (ch and T).
struct CellRendering {
    std::uint8_t character;
    std::uint8_t attribute;
};

// Applies the six rendering rules to `cell` (the cell at `index`, normalised, whose
// attribute differs from `current`), the `position`th of the scan. `last_character`
// is the character most recently written; `look` reads the later cells of the screen
// in scan order. `background_bits` are the attribute bits a space shows.
void choose_cell_rendering(LookAhead& look, int index, int position, std::uint8_t current,
                           std::uint8_t last_character, CellRendering& cell,
                           std::uint8_t background_bits = blinking_background_bits);

} // namespace veldran
