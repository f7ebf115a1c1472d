#pragma once
#include "dos_runtime/text_line_input.h"

#include <cstddef>
#include <cstdint>

namespace capture_log {

struct CaptureState;

// A line as read (at most 255 characters and a NUL) and, after normalisation, its
// text, one newline and a NUL.
inline constexpr std::size_t line_buffer_size = dos::TextLineInput::max_line + 2;

// Where lines come from: standard input in the program, a list in the tests.
class LineSource {
public:
    virtual ~LineSource() = default;
    // Reads the next line into `line` (line_buffer_size bytes) as TextLineInput
    // does; returns its length, 0 when the input has ended.
    virtual std::size_t read_line(char* line) = 0;
};

// A descriptor read as DOS text.
class TextInputLines final : public LineSource {
public:
    explicit TextInputLines(int fd) : input_(fd) {}
    std::size_t read_line(char* line) override { return input_.read_line(line); }
    dos::TextLineInput& text_input() { return input_; }

private:
    dos::TextLineInput input_;
};

// True when a line as read begins with "Scanning " (blank and case included).
bool begins_with_scan_header(const char* line, std::size_t length);

// Cuts the line's trailing blanks (only 0x20) and ends its text with one newline
// and a NUL. The text is the line's `length` bytes (a line as read holds a newline
// only as its last byte, which is not text) up to the first NUL among them.
// Returns line_length, the number of characters before the newline.
std::int16_t normalise_line(char* line, std::size_t length);

// The run after the command line: skips to the first scan header line, routes
// every line from there on, stops one read after a failed write, closes the log.
void scan_capture(LineSource& source, CaptureState& state);

} // namespace capture_log
