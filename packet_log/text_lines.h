#pragma once
#include "dos_runtime/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace packet_log {

// The lines of a side member read as DOS text: each line feed ends a line, the
// carriage return before it is dropped, and a 0x1A byte ends the text. A line longer
// than `line_cap` keeps only its first line_cap bytes.
class TextLines {
public:
    static constexpr std::size_t line_cap = 2048;
    static constexpr std::size_t buffer_size = 8192; // read from the source at a time

    // The source is read from its current place, counted from `position` on.
    explicit TextLines(dos::ByteSource& source, std::uint64_t position = 0)
        : source_(source), position_(position)
    {
    }

    // The next line; false at the end of the text. A last line without a line feed
    // still counts, and says so in ended_without_line_feed().
    bool next(std::string& line);

    // Where the line last given begins.
    std::uint64_t line_start() const { return line_start_; }
    bool ended_without_line_feed() const { return unended_; }

private:
    bool fill();

    dos::ByteSource& source_;
    std::uint64_t position_; // of buffer_[start_]
    std::uint64_t line_start_ = 0;
    bool ended_ = false;
    bool unended_ = false;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::uint8_t buffer_[buffer_size];
};

// `text` with blanks (spaces and tabs) cut from both ends.
std::string trimmed(const std::string& text);

} // namespace packet_log
