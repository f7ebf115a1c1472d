#include "dos_runtime/text_line_input.h"

#include "dos_runtime/standard_input.h"

namespace dos {

namespace {
constexpr std::uint8_t end_of_file_mark = 0x1A;
}

TextLineInput::TextLineInput(int fd)
    : owned_source_(std::make_unique<StandardInput>(fd)), source_(*owned_source_)
{
}

TextLineInput::TextLineInput(ByteSource& source) : source_(source) {}

TextLineInput::~TextLineInput() = default;

TextLineInput::Fill TextLineInput::fill()
{
    if (ended_)
        return Fill::ended;
    const std::size_t got = source_.read(buffer_, sizeof buffer_);
    if (got > 0) {
        start_ = 0;
        end_ = got;
        return Fill::data;
    }
    if (source_.failure().empty() && source_.next_stream())
        return Fill::next_stream;
    ended_ = true;
    return Fill::ended;
}

std::size_t TextLineInput::read_line(char* line)
{
    std::size_t length = 0;
    while (length < max_line) {
        if (start_ == end_) {
            const Fill filled = fill();
            if (filled == Fill::ended)
                break;
            if (filled == Fill::next_stream) {
                if (!line_open_)
                    continue;
                line_open_ = false;
                line[length++] = '\n'; // the stream's last line is ended
                break;
            }
        }
        const char c = static_cast<char>(buffer_[start_++]);
        if (c == '\r')
            continue;
        if (c == static_cast<char>(end_of_file_mark)) {
            // The rest of this stream is not read; the next stream, if any, is.
            after_mark_in_buffer_ = end_ - start_;
            start_ = end_;
            if (source_.failure().empty() && source_.next_stream()) {
                if (line_open_) {
                    line_open_ = false;
                    line[length++] = '\n';
                    break;
                }
                continue;
            }
            ended_ = true;
            ended_at_mark_ = true;
            break;
        }
        line[length++] = c;
        line_open_ = c != '\n';
        if (c == '\n')
            break;
    }
    line[length] = '\0';
    return length;
}

std::optional<std::uint64_t> TextLineInput::bytes_after_mark()
{
    if (!ended_at_mark_)
        return std::nullopt;
    const std::optional<std::uint64_t> rest = source_.count_rest();
    if (!rest)
        return std::nullopt;
    return *rest + after_mark_in_buffer_;
}

} // namespace dos
