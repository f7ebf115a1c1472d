#pragma once
// Standard output as VELDRAN's console. The bytes written to it are played on the
// emulated console, whose screen an ANSI-text run captures. Standard output itself
// receives the very bytes when it is a file or a pipe, gathered into large writes;
// on a terminal it receives instead the picture the emulated console shows, redrawn
// as the bytes are played, so that nothing from the input reaches the terminal
// uninterpreted. The picture is fitted to the terminal's size as it is when the run
// starts.
#include "dos_runtime/ansi_console.h"
#include "screen_converter/terminal_view.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace veldran {

// The size of the terminal on fd, 80x25 where the terminal does not tell it (the
// request fails, or gives 0 for rows or columns).
TerminalSize terminal_size(int fd);

class ConsoleOutput {
public:
    // A terminal is told from anything else by isatty. With fd -1 the console is only
    // played: nothing is written anywhere.
    explicit ConsoleOutput(int fd);
    ConsoleOutput(int fd, bool terminal); // on a terminal, its size is read from fd
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    // A write to the console; its failures are not reported.
    void write(const std::uint8_t* bytes, std::size_t count);

    // The same for bytes whose picture nothing reads back (the encoded output): off a
    // terminal, where nobody looks at the picture either, standard output gets them
    // and the emulated console is not played.
    void echo(const std::uint8_t* bytes, std::size_t count);

    dos::ScreenImage screen() const { return console_.screen(); }
    long long rows_scrolled() const { return console_.rows_scrolled(); }
    void keep_scrolled_rows(dos::ScrolledRowKeeper* keeper) { console_.keep_scrolled_rows(keeper); }

    // The picture on a terminal, and the outputs, draw the attribute's top bit as a
    // bright background. With art rules the text played may switch this too.
    void use_ice_colours();
    bool ice_colours() const { return console_.ice_colours(); }

    // Before anything is played: the text is read as art viewers of today read it.
    void use_art_rules();
    bool art_rules() const { return console_.rules() == dos::ConsoleRules::art_viewer; }
    long long sequences_drawn_as_text() const { return console_.sequences_drawn_as_text(); }

    // Something that the playing feeds failed with the status (reported): later
    // writes are not played, and whoever plays stops when it sees the status.
    void stop_playing(int status) { stop_status_ = status; }
    int stop_status() const { return stop_status_; }

    // Before a message on standard error and at the end of the run: standard output
    // gets what is still gathered, and on a terminal the picture is closed
    // (attributes reset, cursor below it).
    void finish();

    static constexpr std::size_t buffer_bytes = 32768;

private:
    class FdOutput;

    void copy(const std::uint8_t* bytes, std::size_t count);
    void flush();

    int fd_;
    int stop_status_ = 0;
    std::size_t fill_ = 0;
    std::uint8_t buffer_[buffer_bytes]; // bytes for standard output off a terminal
    dos::AnsiConsole console_;
    std::unique_ptr<FdOutput> terminal_;
    std::unique_ptr<TerminalView> view_;
};

} // namespace veldran
