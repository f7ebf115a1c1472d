#pragma once
#include "dos_runtime/text_line_input.h"

#include <cstddef>

namespace dos {

// Where a converter that works a line at a time gets its lines: standard input in a
// program, a list in the tests.
class LineSource {
public:
    // A line as read: at most 255 characters, a NUL after them, and room for one more
    // byte, so that a converter can put a line feed after a cleaned line in place.
    static constexpr std::size_t buffer_size = TextLineInput::max_line + 2;

    virtual ~LineSource() = default;
    // Reads the next line into `line` (buffer_size bytes) as TextLineInput does: a line
    // feed only as its last character, a NUL after it. Returns its length, 0 when the
    // input has ended.
    virtual std::size_t read_line(char* line) = 0;
};

// The lines of a DOS text input.
class TextInputLines final : public LineSource {
public:
    explicit TextInputLines(TextLineInput& input) : input_(input) {}
    std::size_t read_line(char* line) override { return input_.read_line(line); }

private:
    TextLineInput& input_;
};

} // namespace dos
