#pragma once
// The bytes the emulated console acts on instead of showing: BEL, BS, TAB, LF, CR,
// Ctrl-Z and ESC. Writing one moves the cursor, starts a sequence or ends the output,
// so a cell that holds one cannot be redrawn and is left undrawn.
#include <array>
#include <cstdint>

namespace dos {

inline constexpr std::array<std::uint8_t, 7> never_drawn_bytes = {0x07, 0x08, 0x09, 0x0A,
                                                                  0x0D, 0x1A, 0x1B};

constexpr bool is_never_drawn(std::uint8_t byte)
{
    for (const std::uint8_t never : never_drawn_bytes)
        if (byte == never)
            return true;
    return false;
}

} // namespace dos
