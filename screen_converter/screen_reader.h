#pragma once
// Where the screens come from: raw 4000-byte images read one at a time, or ANSI
// text played on the console and the finished screen captured.
#include "screen_converter/command_line.h"
#include "screen_converter/console_output.h"

#include <sys/types.h>

namespace veldran {

class ScreenReader {
public:
    // The input is already open; its path is only named in messages.
    ScreenReader(int input_fd, const char* input_path, InputMode mode, ConsoleOutput& console);

    // Fills the image with the next screen. Returns 0 when an image is ready or the
    // input has ended (see input_ended), or the run's exit status after a failure,
    // which it has reported.
    int read_next_screen(ScreenImage& image);

    // Whether the last read found nothing more. An ANSI-text input is consumed whole
    // by the first read, which still delivers its screen.
    bool input_ended() const { return last_read_count_ <= 0; }

private:
    int read_binary_screen(ScreenImage& image);
    int play_ansi_text(ScreenImage& image);
    bool read_chunk(ScreenImage& image); // false after a failed read, reported
    void capture_console_screen(ScreenImage& image) const;

    int input_fd_;
    const char* input_path_;
    InputMode mode_;
    ConsoleOutput& console_;
    ssize_t last_read_count_ = 1;
    int read_error_ = 0;
};

} // namespace veldran
