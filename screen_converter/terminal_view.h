#pragma once
// What the emulated console shows, drawn on a real terminal: each cell's glyph in
// UTF-8 with its colours, starting at the line where the cursor stood; 25 rows of
// 80 columns, or the top-left part of them that fits the terminal without a line
// ever wrapping. Only the terminal's own harmless sequences are written (cursor
// motion relative to the picture, colours); no byte of the screen reaches the
// terminal except through the glyph table.
#include "dos_runtime/screen_image.h"

#include <cstddef>
#include <cstdint>

namespace veldran {

// A terminal's size in character cells, as the terminal reports it.
struct TerminalSize {
    int rows = 0;
    int columns = 0;
};

// The part of the 80x25 screen drawn on a terminal of that size: the top rows, one
// fewer than the terminal has, so that the line below the picture (where the cursor
// is left) never scrolls it; and the left columns, all 80 on a terminal wider than
// 80, otherwise one fewer than it has. The last column is never written on a
// narrower terminal, because where the cursor stands after it differs between
// terminals (some wrap at once, others hold the wrap), and every later move is
// counted from there. A terminal too small for a single cell gets no picture.
TerminalSize picture_size(TerminalSize terminal);

// Where the drawing goes. Failures are not reported: the terminal is only watched.
class TerminalOutput {
public:
    virtual void write(const char* bytes, std::size_t count) = 0;

protected:
    ~TerminalOutput() = default;
};

class TerminalView {
public:
    // The whole screen, for a terminal with room for all of it and a line below.
    explicit TerminalView(TerminalOutput& output);
    // What fits a terminal of that size (see picture_size).
    TerminalView(TerminalOutput& output, TerminalSize terminal);
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    // Draws the screen: the first time all the picture, after making room below the
    // cursor for its rows and one more line; later only the cells of it that changed since the last
    // call. Nothing is written when the picture is empty.
    void show(const dos::ScreenImage& screen);

    // Resets the terminal's attributes and leaves the cursor at the start of the
    // line below the picture. Nothing is written when nothing was shown. A later
    // show() starts a new picture below.
    void finish();

    bool showing() const { return started_; }

    // With iCE colours the attribute's top bit is drawn as a bright background, not
    // as blink. A change after the picture was first shown redraws it at the next show().
    void use_ice_colours(bool ice);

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
    int picture_rows_ = 0;
    int picture_columns_ = 0;
    dos::ScreenImage shown_{};
    bool started_ = false;
    int row_ = 0;        // the terminal's cursor, counted from the picture's top row
    int column_ = 0;     // 0..picture_columns_; the latter after drawing the picture's last column
    int attribute_ = -1; // the colours last sent, -1 when unknown
    bool ice_colours_ = false;
    bool redraw_ = false; // the colours changed meaning: every cell again
    std::size_t fill_ = 0;
    char buffer_[buffer_bytes];
};

} // namespace veldran
