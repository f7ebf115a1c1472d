#pragma once
#include "dos_runtime/text_line_input.h"

#include <cstddef>

namespace dump_log {

// Where the converter's lines come from: standard input in the program, a list in the tests.
class DumpLines {
public:
    // A line as read: at most 255 characters, a NUL after them, and room for one more
    // byte, where the converter puts the line feed that ends the cleaned line.
    static constexpr std::size_t buffer_size = dos::TextLineInput::max_line + 2;

    virtual ~DumpLines() = default;
    // Reads the next line into `line` (buffer_size bytes) as dos::TextLineInput does;
    // returns its length, 0 when the input has ended.
    virtual std::size_t read_line(char* line) = 0;
};

// The lines of a DOS text input.
class TextInputLines final : public DumpLines {
public:
    explicit TextInputLines(dos::TextLineInput& input) : input_(input) {}
    std::size_t read_line(char* line) override { return input_.read_line(line); }

private:
    dos::TextLineInput& input_;
};

} // namespace dump_log
