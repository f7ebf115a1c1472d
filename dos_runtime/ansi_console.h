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

// How the console reads its bytes.
enum class ConsoleRules : std::uint8_t {
    // As the DOS driver did: a sequence is digits, ';', '=', '?' and quoted strings up
    // to the first other byte, which acts when the driver knows it and is drawn when not.
    dos_driver,
    // As art viewers of today do: a control sequence is taken by its standard syntax
    // (parameter bytes 30h-3Fh, intermediate bytes 20h-2Fh, one final byte 40h-7Eh) and
    // dropped whole when the console does not act on it; an operating-system command
    // (ESC ]) is dropped up to its BEL or ESC \; colours of the 256-colour table and
    // 24-bit ones are brought to the nearest PC colour, and ESC[?33h / ESC[?33l switch
    // iCE colours on and off. A parameter stops at 255 rather than wrapping.
    art_viewer,
};

// The 80x25 console with its ANSI driver, emulated: bytes in, the screen that video
// memory would hold out. It accepts any byte stream in any split (a sequence may
// arrive across two writes), never touches memory outside its own fixed state, and
// its memory does not grow with the input. Runs of text are drawn a run at a time,
// and a scroll moves the screen's place in its storage rather than the screen.
class AnsiConsole {
public:
    // Every cell a space in 07h, cursor at row 1 column 1.
    explicit AnsiConsole(ConsoleRules rules = ConsoleRules::dos_driver);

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

    // Whether write may find the runs and colour changes of its text with the vector
    // instructions of processors that have them (AVX-512): on by default where they
    // are. Off, it plays as on a processor without them, the same screen either way.
    void use_vector_runs(bool on) { vector_runs_ = on && vector_runs_supported(); }
    static bool vector_runs_supported();

    ConsoleRules rules() const { return rules_; }
    // Whether the attribute's top bit is a bright background rather than blink. Set
    // from outside (a SAUCE record, an option); with art_viewer rules the text can
    // switch it too. With iCE colours a background colour from outside the sixteen
    // may be a bright one.
    bool ice_colours() const { return ice_colours_; }
    void set_ice_colours(bool on);
    // With dos_driver rules: how many sequences the console ended by drawing a byte
    // that a console of today takes as part of a sequence (the t of ESC[0;1;2;3t, a
    // space), and operating-system commands (ESC ]), whose ']' it drew.
    long long sequences_drawn_as_text() const { return sequences_drawn_as_text_; }

    // The driver keeps this many parameters of one sequence; later ones overwrite
    // the last slot.
    static constexpr int parameter_slots = 32;

private:
    enum class ParserState : std::uint8_t {
        normal,
        after_escape,
        sequence,
        quoted,
        // art_viewer rules only
        standard_parameters,    // after ESC [, parameter bytes
        standard_intermediates, // then intermediate bytes
        command_string,         // after ESC ], up to BEL or ESC and backslash
        command_string_escape,  // an ESC inside it
    };

    // An action of a control byte or of a final byte. The tables that map bytes to
    // actions are data in ansi_console.cpp, inside Tables.
    using Command = void (AnsiConsole::*)();
    struct Tables;

    // The parser's states: each takes what it can of [p, end) and returns where it
    // stopped. Text runs and sequences are short and come by the million: the two
    // functions that take them are always inlined into take_text, to save a call
    // and the reloading of the console's state around it on each one.
    template <bool runs_by_row, bool art>
    void play(const std::uint8_t* data, std::size_t n);
    template <bool runs_by_row, bool art>
    const std::uint8_t* take_text(const std::uint8_t* p, const std::uint8_t* end);
    [[gnu::always_inline]] inline const std::uint8_t* draw_run(const std::uint8_t* p,
                                                               const std::uint8_t* end);
    template <bool art>
    [[gnu::always_inline]] inline const std::uint8_t* take_known_colour_change(const std::uint8_t* p,
                                                                               const std::uint8_t* end);
    struct KnownColourChange;
    template <bool art>
    [[gnu::noinline]] const std::uint8_t* learn_colour_change(const std::uint8_t* p, int length,
                                                              KnownColourChange* set);
    template <bool art>
    [[gnu::always_inline]] inline const std::uint8_t* apply_colour_change(const std::uint8_t* p, int length);
#if defined(__x86_64__)
    // How many bytes must be left for the vector loads of a block and of what its
    // last event needs past it.
    static constexpr std::ptrdiff_t vector_margin = 128;
    template <bool art>
    [[gnu::target("avx512f,avx512bw,avx512vl,bmi,bmi2")]] const std::uint8_t* take_runs_and_colour_changes(
        const std::uint8_t* p, const std::uint8_t* end);
#endif
    void take_after_escape(std::uint8_t byte);
    [[gnu::always_inline]] inline const std::uint8_t* take_sequence(const std::uint8_t* p,
                                                                    const std::uint8_t* end);
    void take_in_quotes(std::uint8_t byte);
    [[gnu::always_inline]] inline const std::uint8_t* take_standard_sequence(const std::uint8_t* p,
                                                                             const std::uint8_t* end);
    const std::uint8_t* take_command_string(const std::uint8_t* p, const std::uint8_t* end);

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
    void finish_standard_sequence(std::uint8_t final_byte);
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
    // ... and with art_viewer rules.
    void art_graphic_rendition();
    int take_extended_colour(int index, std::uint8_t& attribute) const;
    void set_colour(bool foreground, std::uint8_t pc_colour, std::uint8_t& attribute) const;
    void art_set_mode();
    void art_reset_mode();
    void art_switch_mode(bool on);
    void true_colour(); // ESC[0;R;G;Bt background, ESC[1;R;G;Bt foreground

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

    ConsoleRules rules_;
    bool ice_colours_ = false;
    bool vector_runs_ = vector_runs_supported();

    // The colour changes met so far, each as what it does to any attribute: a
    // sequence of the forms ESC[<digits and ;>m (and with art_viewer rules ...t) of at
    // most 15 bytes between ESC[ and its final byte, keyed by those bytes and the
    // final. Every such change comes to (attribute AND mask) OR value. Forgotten when
    // iCE colours change, which a background from outside the sixteen depends on.
    // Kept in sets of two, the one met last first, so that two changes met in turn
    // whose keys fall in one set do not drive each other out; 512 sets, so that the
    // hundred or so kinds of change of art drawn in many colours rarely meet a third
    // in their set (24 KiB).
    struct KnownColourChange {
        std::uint64_t low = 0;  // the bytes after ESC[ up to the final byte included,
        std::uint64_t high = 0; // the rest of 16 zero; all zero: no change kept here
        std::uint8_t mask = 0xFF;
        std::uint8_t value = 0;
    };
    static constexpr std::size_t known_colour_changes = 1024;
    std::array<KnownColourChange, known_colour_changes> colour_changes_{};
    long long sequences_drawn_as_text_ = 0;

    ParserState state_ = ParserState::normal;
    std::array<std::uint8_t, parameter_slots> parameters_{};
    int last_parameter_ = 0; // index of the parameter being collected
    std::uint8_t quote_ = 0; // the byte that closes the quoted string
    bool private_parameters_ = false; // a '?' among the parameter bytes
    std::uint32_t colon_parameters_ = 0; // bit i: parameter i came after ':', not ';'
};

} // namespace dos
