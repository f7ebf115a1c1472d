#pragma once
// What the emulated console shows, drawn on a real terminal: each cell's glyph in
// UTF-8 with its colours, 25 rows of 80 columns starting at the line where the
// cursor stood. Only the terminal's own harmless sequences are written (cursor
// motion relative to the picture, colours); no byte of the screen reaches the
// terminal except through the glyph table.
#include "dos_runtime/screen_image.h"

#include <cstddef>
#include <cstdint>

namespace veldran {

// Where the drawing goes. Failures are not reported: the terminal is only watched.
class TerminalOutput {
public:
    virtual void write(const char* bytes, std::size_t count) = 0;

protected:
    ~TerminalOutput() = default;
};

class TerminalView {
public:
    explicit TerminalView(TerminalOutput& output);
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    // Draws the screen: the first time all of it, after making room for 25 rows
    // below the cursor; later only the cells that changed since the last call.
    void show(const dos::ScreenImage& screen);

    // Resets the terminal's attributes and leaves the cursor at the start of the
    // line below the picture. Nothing is written when nothing was shown. A later
    // show() starts a new picture below.
    void finish();

    bool showing() const { return started_; }

    static constexpr std::size_t buffer_bytes = 4096;

private:
    void start();
    void move_to(int row, int column);
    void set_attribute(std::uint8_t attribute);
    void put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute);
    void append(const char* text);
    void append_number_sequence(int number, char final_byte);
    void flush();

    TerminalOutput& output_;
    dos::ScreenImage shown_{};
    bool started_ = false;
    int row_ = 0;        // the terminal's cursor, counted from the picture's top row
    int column_ = 0;     // 0..80; 80 after drawing the last column (the cursor is held there)
    int attribute_ = -1; // the colours last sent, -1 when unknown
    std::size_t fill_ = 0;
    char buffer_[buffer_bytes];
};

} // namespace veldran
