#pragma once
// Where the screens come from: raw 4000-byte images read one at a time, or ANSI
// text played on the console and the finished screen captured.
#include "screen_converter/command_line.h"
#include "screen_converter/console_output.h"

#include "screen_converter/sauce_tail.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace veldran {

// What playing ANSI text left behind, for the notes after the conversion.
struct PlayedPicture {
    long long rows_scrolled = 0; // rows that went off the top of the screen
    bool blank = false;          // nothing on the screen's rows 1-23 to draw
    bool unix_line_ends = false; // line feeds and not one carriage return played
    long long sequences_drawn_as_text = 0; // by the DOS driver's rules, as the console counts them
};

class ScreenReader {
public:
    // The input is already open; its path is only named in messages. With
    // `line_feed_as_cr_lf`, ANSI text is played with a carriage return before each
    // line feed.
    ScreenReader(int input_fd, const char* input_path, InputMode mode, bool line_feed_as_cr_lf,
                 ConsoleOutput& console);

    // Fills the image with the next screen. Returns 0 when an image is ready or the
    // input has ended (see input_ended), or the run's exit status after a failure,
    // which it has reported.
    int read_next_screen(ScreenImage& image);

    // -B -P: the input as one screen image of 80 columns and any number of rows, 160
    // bytes a row, each row handed to `take_row` in order. Returns 0, take_row's first
    // non-zero status, or the run's exit status after a failure, which it has reported.
    // An input whose SAUCE record gives another width, or a file that is not whole
    // rows, is refused before any row is taken.
    using RowTaker = std::function<int(const std::uint8_t* cells)>;
    int read_image_rows(const RowTaker& take_row);

    // Whether the last read found nothing more. An ANSI-text input is consumed whole
    // by the first read, which still delivers its screen.
    bool input_ended() const { return last_read_count_ <= 0; }

    // After an ANSI-text input has been read.
    const PlayedPicture& played_picture() const { return played_; }

private:
    void find_picture_end(off_t unit);
    int refuse_improper_size(long long bytes, bool tail_aside, int sauce_columns);
    int read_binary_screen(ScreenImage& image);
    int play_ansi_text(ScreenImage& image);
    // Up to `size` bytes; false after a failed read, reported. A screen is read whole
    // (`whole`); text as it comes, so that what a pipe has handed over is played (and
    // its pages written) before the program waits for more.
    bool read_chunk(std::uint8_t* into, std::size_t size, bool whole);
    void play(const std::uint8_t* bytes, std::size_t count);
    void capture_console_screen(ScreenImage& image);

    int input_fd_;
    const char* input_path_;
    InputMode mode_;
    bool line_feed_as_cr_lf_;
    ConsoleOutput& console_;
    ssize_t last_read_count_ = 1;
    int read_error_ = 0;
    bool picture_end_known_ = false;
    off_t input_left_ = -1; // bytes of the picture still unread; -1: up to the input's end
    bool size_known_ = false; // a file, whose tail is read from its end at the start
    SauceTail file_tail_;
    off_t picture_bytes_ = 0; // of a file: the bytes before its tail (and the mark before it)
    long long bytes_read_ = 0;
    PlayedPicture played_;
    bool line_feed_played_ = false;
    bool carriage_return_played_ = false;

    // ANSI text is read in pieces much larger than a screen, so that the system calls
    // cost little beside the playing; with line feeds played as CR LF a piece can
    // double. Made when the text is first read.
    static constexpr std::size_t text_chunk_bytes = 64 * 1024;
    std::unique_ptr<std::uint8_t[]> text_chunk_;
    std::unique_ptr<std::uint8_t[]> cr_lf_chunk_; // a piece, CR before each LF
};

} // namespace veldran
