#pragma once
#include "dos_runtime/text_line_input.h"

#include <cstddef>
#include <cstring>

namespace dos {

// Where a converter that works a line at a time gets its lines: standard input in a
// program, a list in the tests.
class LineSource {
public:
    // A line copied out: at most 255 characters, a NUL after them, and room for one
    // more byte, so that a converter can put a line feed after a cleaned line in place.
    static constexpr std::size_t buffer_size = TextLineInput::max_line + 2;

    virtual ~LineSource() = default;
    // The next line as TextLineInput delivers it: at most 255 characters, a line feed
    // only as its last one; valid until the next call. Its size is 0 when the input
    // has ended.
    virtual TextLine next_line() = 0;

    // The next line copied into `line` (buffer_size bytes), a NUL after it. Returns
    // its length, 0 when the input has ended.
    std::size_t read_line(char* line)
    {
        const TextLine next = next_line();
        if (next.size != 0) // an ended input's line may point nowhere
            std::memcpy(line, next.text, next.size);
        line[next.size] = '\0';
        return next.size;
    }
};

// The lines of a DOS text input.
class TextInputLines final : public LineSource {
public:
    explicit TextInputLines(TextLineInput& input) : input_(input) {}
    TextLine next_line() override { return input_.next_line(); }

private:
    TextLineInput& input_;
};

} // namespace dos
