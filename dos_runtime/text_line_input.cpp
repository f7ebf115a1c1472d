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

// The first line feed, carriage return, end-of-file mark or NUL among the n bytes,
// or their end.
inline __attribute__((always_inline)) const std::uint8_t* first_special(const std::uint8_t* from, std::size_t n)
{
    const std::uint8_t* const end = from + n;
#if defined(__SSE2__)
    // One pass, sixteen bytes at a time, all four bytes looked for at once.
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i carriage_return = _mm_set1_epi8('\r');
    const __m128i mark = _mm_set1_epi8(static_cast<char>(end_of_file_mark));
    const __m128i nul = _mm_setzero_si128();
    for (; end - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, line_feed),
                                                       _mm_cmpeq_epi8(block, carriage_return)),
                                          _mm_or_si128(_mm_cmpeq_epi8(block, mark),
                                                       _mm_cmpeq_epi8(block, nul)));
        if (const int found = _mm_movemask_epi8(hits))
            return from + __builtin_ctz(static_cast<unsigned>(found));
    }
    for (; from < end; ++from) {
        if (*from == '\n' || *from == '\r' || *from == end_of_file_mark || *from == 0)
            return from;
    }
    return end;
#else
    // Each search stops where the one before found its byte.
    const std::uint8_t* stop = end;
    for (const int special : {int{'\n'}, int{'\r'}, int{end_of_file_mark}, 0}) {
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
    const std::size_t got = source_.read(storage_ + max_line, stream_buffer_size);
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
TextLine TextLineInput::next_line()
{
    std::uint8_t* const area = storage_ + max_line; // where the reads go
    {
        // Most lines: whole in the buffer, ending in LF or CR LF, with no other special
        // byte, are handed out as they lie (the CR of a CR LF made the line's LF).
        std::uint8_t* const from = area + start_;
        const std::size_t in_buffer = end_ - start_;
        const std::uint8_t* const stop = first_special(from, std::min(max_line, in_buffer));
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
    }
    std::uint8_t* line = area + start_;
    std::size_t length = 0;
    std::size_t before_nul = max_line; // none yet
    while (length < max_line) {
        if (start_ == end_) {
            // Before the next read: the line so far just ahead of the read area.
            std::memmove(area - length, line, length);
            line = area - length;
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
        std::uint8_t* const from = area + start_;
        const std::size_t span = std::min(max_line - length, end_ - start_);
        const std::uint8_t* stop = first_special(from, span);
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

std::size_t TextLineInput::read_line(char* line)
{
    const TextLine next = next_line();
    std::memcpy(line, next.text, next.size);
    line[next.size] = '\0';
    return next.size;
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
