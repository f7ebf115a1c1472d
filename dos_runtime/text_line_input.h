#pragma once
#include <cstddef>

namespace dos {

// Standard input read as DOS text, a line at a time:
// - every carriage return is dropped wherever it stands and does not count;
// - the byte 0x1A ends the input: what came before it on its line is still a last
//   line (without a line feed), and nothing after it is read;
// - a line ends with its line feed, which is delivered with it;
// - at most 255 characters (the line feed included) are delivered at a time, so a
//   longer line arrives in pieces, each a line of its own;
// - a read error counts as the end of the input.
// A file or a pipe is read through an 8192-byte buffer; a character device through
// a small one, so that no more is taken from a terminal than a line.
class TextLineInput {
public:
    static constexpr std::size_t max_line = 255;
    static constexpr std::size_t line_capacity = max_line + 1; // room for the NUL
    static constexpr std::size_t stream_buffer_size = 8192;
    static constexpr std::size_t device_buffer_size = 512;

    explicit TextLineInput(int fd);
    TextLineInput(const TextLineInput&) = delete;
    TextLineInput& operator=(const TextLineInput&) = delete;

    // Reads the next line into `line` (at least line_capacity bytes), NUL-terminated,
    // and returns its length in bytes (NUL bytes of the input included). Returns 0
    // when the input has ended; a delivered line is never empty.
    std::size_t read_line(char* line);

private:
    bool fill();

    int fd_;
    std::size_t buffer_size_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    char buffer_[stream_buffer_size];
};

} // namespace dos
