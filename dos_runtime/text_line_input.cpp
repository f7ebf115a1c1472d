#include "dos_runtime/text_line_input.h"

#include "dos_runtime/standard_input.h"
#include "dos_runtime/text_line_scan.h"

#include <algorithm>
#include <cstring>

namespace dos {


// The bytes before the read area are set, so that what is read before a line there is
// never undefined.
TextLineInput::TextLineInput(int fd)
    : owned_source_(std::make_unique<StandardInput>(fd)), source_(*owned_source_)
{
    std::memset(storage_, 0, readable_before_line + max_line);
}

TextLineInput::TextLineInput(ByteSource& source) : source_(source)
{
    std::memset(storage_, 0, readable_before_line + max_line);
}

TextLineInput::~TextLineInput() = default;

TextLine TextLineInput::next_line_uncached()
{
    // Whatever happens here may move the line, refill the buffer or drop bytes: the
    // special bytes are looked for afresh from the next line on.
    specials_ = 0;
    scanned_to_ = 0;
    std::uint8_t* const from = read_area() + start_;
    const std::size_t in_buffer = end_ - start_;
    const std::uint8_t* const stop = text_scan::first_special(from, std::min(max_line, in_buffer));
    const auto plain = static_cast<std::size_t>(stop - from);
    if (plain < in_buffer && plain < max_line) {
        std::size_t taken = 0;
        if (*stop == '\n')
            taken = plain + 1;
        else if (*stop == '\r' && plain + 1 < in_buffer && stop[1] == '\n')
            taken = plain + 2;
        if (taken != 0) {
            from[plain] = '\n';
            start_ += taken;
            line_open_ = false;
            return {reinterpret_cast<const char*>(from), plain + 1, plain + 1};
        }
    }
    return next_line_in_pieces();
}

TextLineInput::Fill TextLineInput::fill()
{
    if (ended_)
        return Fill::ended;
    const std::size_t got = source_.read(read_area(), stream_buffer_size);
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

// The line is gathered in place: its bytes are moved down only over the carriage
// returns dropped before them, so the line never runs ahead of what has been read.
TextLine TextLineInput::next_line_in_pieces()
{
    std::uint8_t* const area = read_area(); // where the reads go
    std::uint8_t* line = area + start_;
    std::size_t length = 0;
    std::size_t before_nul = max_line; // none yet
    while (length < max_line) {
        if (start_ == end_) {
            // Before the next read: the line so far just ahead of the read area.
            std::memmove(area - length, line, length);
            line = area - length;
            const Fill filled = fill();
            if (filled == Fill::ended) {
                if (source_.stopped())
                    length = 0; // cut by a stop signal: no line
                break;
            }
            if (filled == Fill::next_stream) {
                if (!line_open_)
                    continue;
                line_open_ = false;
                line[length++] = '\n'; // the stream's last line is ended
                break;
            }
        }
        // The plain bytes up to the next special one, as many as the line has room for.
        std::uint8_t* const from = area + start_;
        const std::size_t span = std::min(max_line - length, end_ - start_);
        const std::uint8_t* stop = text_scan::first_special(from, span);
        const auto plain = static_cast<std::size_t>(stop - from);
        if (plain > 0) {
            if (line + length != from)
                std::memmove(line + length, from, plain);
            length += plain;
            start_ += plain;
            line_open_ = true;
        }
        if (plain == span)
            continue;
        std::uint8_t c = area[start_++];
        if (c == '\r') {
            // Mostly the carriage return of a CR LF: the line feed is taken at once
            // when the line still has room for it.
            if (start_ == end_ || area[start_] != '\n' || length == max_line)
                continue;
            c = area[start_++];
        }
        if (c == '\0') {
            // Part of the line like any byte; only the first one's place is kept.
            before_nul = std::min(before_nul, length);
            line[length++] = '\0';
            line_open_ = true;
            continue;
        }
        if (c == '\n') {
            line[length++] = '\n';
            line_open_ = false;
            break;
        }
        // The end-of-file mark: the rest of this stream is not read; the next
        // stream, if any, is.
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
    return {reinterpret_cast<const char*>(line), length, std::min(before_nul, length)};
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
