#include "dos_runtime/ansi_console.h"

namespace dos {

AnsiConsole::AnsiConsole()
{
    for (std::size_t i = 0; i < screen_bytes; i += 2) {
        screen_[i] = 0x20;
        screen_[i + 1] = 0x07;
    }
}

void AnsiConsole::write(const std::uint8_t*, std::size_t) {}

} // namespace dos
