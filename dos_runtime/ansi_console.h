#pragma once
#include "dos_runtime/screen_image.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace dos {

// Is given each row as it scrolls off the top of the screen: 80 cells, character and
// attribute bytes as in a ScreenImage, valid only during the call.
class ScrolledRowKeeper {
public:
    virtual void keep_row(const std::uint8_t* cells) = 0;

protected:
    ~ScrolledRowKeeper() = default;
};

// The 80x25 console with its ANSI driver, emulated: bytes in, the screen that video
// memory would hold out. It accepts any byte stream in any split (a sequence may
// arrive across two writes), never touches memory outside its own fixed state, and
// its memory does not grow with the input. Runs of text are drawn a run at a time,
// and a scroll moves the screen's place in its storage rather than the screen.
class AnsiConsole {
public:
    AnsiConsole(); // every cell a space in 07h, cursor at row 1 column 1

    // Plays the bytes. After a Ctrl-Z (1Ah) the console shows nothing more.
    void write(const std::uint8_t* data, std::size_t n);
    // The same, with every byte of a text run drawn by itself rather than the run a
    // row at a time: the plain form that the tests hold write against.
    void write_plainly(const std::uint8_t* data, std::size_t n);

    // What the screen shows now, as video memory holds it.
    ScreenImage screen() const;
    int cursor_row() const { return row_ + 1;  }      // 1..25
    int cursor_column() const { return column_ + 1; } // 1..80
    std::uint8_t attribute() const { return attribute_; }
    bool ended() const { return ended_; }
    bool line_wrap() const { return line_wrap_; }
    // Rows that have scrolled off the top since the start (a clear does not count).
    long long rows_scrolled() const { return rows_scrolled_; }
    // From now on each row that scrolls off the top goes to the keeper (nullptr: none).
    void keep_scrolled_rows(ScrolledRowKeeper* keeper) { keeper_ = keeper; }

    // The driver keeps this many parameters of one sequence; later ones overwrite
    // the last slot.
    static constexpr int parameter_slots = 32;

private:
    enum class ParserState : std::uint8_t { normal, after_escape, sequence, quoted };

    // An action of a control byte or of a final byte. The tables that map bytes to
    // actions are data in ansi_console.cpp, inside Tables.
    using Command = void (AnsiConsole::*)();
    struct Tables;

    // The parser's states: each takes what it can of [p, end) and returns where it
    // stopped. Text runs and sequences are short and come by the million: the two
    // functions that take them are always inlined into take_text, to save a call
    // and the reloading of the console's state around it on each one.
    template <bool runs_by_row>
    void play(const std::uint8_t* data, std::size_t n);
    template <bool runs_by_row>
    const std::uint8_t* take_text(const std::uint8_t* p, const std::uint8_t* end);
    [[gnu::always_inline]] inline const std::uint8_t* draw_run(const std::uint8_t* p,
                                                               const std::uint8_t* end);
    void take_after_escape(std::uint8_t byte);
    [[gnu::always_inline]] inline const std::uint8_t* take_sequence(const std::uint8_t* p,
                                                                    const std::uint8_t* end);
    void take_in_quotes(std::uint8_t byte);

    // Plain bytes and the drawing they lead to.
    void output_byte(std::uint8_t byte);
    void draw(std::uint8_t byte);
    void wrap_after_last_column();
    void carriage_return() { column_ = 0; }
    void line_feed();
    void backspace();
    void bell() {}
    void tab();
    void scroll_up();
    void fill_cells(int first, int last, std::uint8_t attribute);
    std::uint8_t* cell(int row, int column)
    {
        return cells_.data() + (static_cast<std::size_t>(top_ + row) * screen_columns + column) * 2;
    }

    // Control-sequence collection.
    void start_sequence();
    void next_parameter();
    void finish_sequence(std::uint8_t final_byte);
    std::uint8_t first_parameter() const { return parameters_[0]; }
    std::uint8_t count_as_one(int index) const;

    // What the final bytes do.
    void cursor_up();
    void cursor_down();
    void cursor_right();
    void cursor_left();
    void cursor_position();
    void erase_display();
    void erase_line();
    void select_graphic_rendition();
    void save_position();
    void restore_position();
    void set_mode();
    void reset_mode();
    void video_mode();
    void consume() {}

    // The screen is the 25 stored rows from top_ on. A scroll moves top_ one row
    // down; when the stored rows run out, the screen is moved back to the first.
    static constexpr int stored_rows = 2 * screen_rows;
    std::array<std::uint8_t, stored_rows * screen_columns * 2> cells_{};
    int top_ = 0;
    int row_ = 0;    // 0..24
    int column_ = 0; // 0..79
    std::uint8_t attribute_ = 0x07;
    bool line_wrap_ = true;
    int saved_row_ = 0;
    int saved_column_ = 0;
    bool ended_ = false;
    long long rows_scrolled_ = 0;
    ScrolledRowKeeper* keeper_ = nullptr;

    ParserState state_ = ParserState::normal;
    std::array<std::uint8_t, parameter_slots> parameters_{};
    int last_parameter_ = 0; // index of the parameter being collected
    std::uint8_t quote_ = 0; // the byte that closes the quoted string
};

} // namespace dos
