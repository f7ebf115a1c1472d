#include "dos_runtime/text_line_input.h"

#include "dos_runtime/standard_input.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dos {

namespace {
constexpr std::uint8_t end_of_file_mark = 0x1A;

// The first line feed, carriage return or end-of-file mark among the n bytes, or
// their end.
const std::uint8_t* first_special(const std::uint8_t* from, std::size_t n)
{
    const std::uint8_t* const end = from + n;
#if defined(__SSE2__)
    // One pass, sixteen bytes at a time, all three bytes looked for at once.
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i carriage_return = _mm_set1_epi8('\r');
    const __m128i mark = _mm_set1_epi8(static_cast<char>(end_of_file_mark));
    for (; end - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, line_feed),
                                                       _mm_cmpeq_epi8(block, carriage_return)),
                                          _mm_cmpeq_epi8(block, mark));
        if (const int found = _mm_movemask_epi8(hits))
            return from + __builtin_ctz(static_cast<unsigned>(found));
    }
    for (; from < end; ++from) {
        if (*from == '\n' || *from == '\r' || *from == end_of_file_mark)
            return from;
    }
    return end;
#else
    // Each search stops where the one before found its byte.
    const std::uint8_t* stop = end;
    for (const int special : {int{'\n'}, int{'\r'}, int{end_of_file_mark}}) {
        if (const void* found = std::memchr(from, special, static_cast<std::size_t>(stop - from)))
            stop = static_cast<const std::uint8_t*>(found);
    }
    return stop;
#endif
}
} // namespace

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
        // The plain bytes up to the next special one, as many as the line has room for.
        const std::uint8_t* from = buffer_ + start_;
        const std::size_t span = std::min(max_line - length, end_ - start_);
        const std::uint8_t* stop = first_special(from, span);
        const auto plain = static_cast<std::size_t>(stop - from);
        if (plain > 0) {
            std::memcpy(line + length, from, plain);
            length += plain;
            start_ += plain;
            line_open_ = true;
        }
        if (plain == span)
            continue;
        const std::uint8_t c = buffer_[start_++];
        if (c == '\r')
            continue;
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
