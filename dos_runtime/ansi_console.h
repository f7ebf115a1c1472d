#pragma once
#include "dos_runtime/screen_image.h"

#include <cstddef>
#include <cstdint>

namespace dos {

// The 80x25 console with its ANSI driver, emulated: bytes in, the screen that video
// memory would hold out. It accepts any byte stream in any split (a sequence may
// arrive across two writes), never touches memory outside its own fixed state, and
// its memory does not grow with the input.
class AnsiConsole {
public:
    AnsiConsole(); // every cell a space in 07h, cursor at row 1 column 1

    // Plays the bytes. After a Ctrl-Z (1Ah) the console shows nothing more.
    void write(const std::uint8_t* data, std::size_t n);

    const ScreenImage& screen() const { return screen_; }
    int cursor_row() const { return row_ + 1;  }      // 1..25
    int cursor_column() const { return column_ + 1; } // 1..80
    std::uint8_t attribute() const { return attribute_; }
    bool ended() const { return ended_; }

private:
    // Filled in with the console's implementation.
    ScreenImage screen_{};
    int row_ = 0;
    int column_ = 0;
    std::uint8_t attribute_ = 0x07;
    bool ended_ = false;
};

} // namespace dos
