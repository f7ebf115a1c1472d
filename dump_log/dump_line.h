#pragma once
#include "dos_runtime/text_line_input.h"
#include "dos_runtime/text_line_scan.h"

#include <cstddef>
#include <cstring>

namespace dump_log {

// The rules for one input line of a message text dump. A line is what the line input
// delivered: at most 255 characters, its line feed included when it had one (a line
// feed is always a line's last character). They run for every line, so they are
// written here to be inlined.

namespace line_prefix {
inline constexpr char message_header[] = "Msg #:";
inline constexpr char seen_by[] = "SEEN-BY: ";

template <std::size_t N>
bool begins(const char* line, std::size_t length, const char (&prefix)[N])
{
    return length >= N - 1 && std::memcmp(line, prefix, N - 1) == 0;
}
} // namespace line_prefix

// A line beginning "Msg #:" (exactly, case counts) starts the copying.
inline bool is_message_header(const char* line, std::size_t length)
{
    return line_prefix::begins(line, length, line_prefix::message_header);
}

// A line beginning "SEEN-BY: " (the space included) is dropped.
inline bool is_seen_by_line(const char* line, std::size_t length)
{
    return line_prefix::begins(line, length, line_prefix::seen_by);
}

// The characters before the first NUL, and before the line feed when the line has one.
inline std::size_t content_end(const dos::TextLine& line)
{
    const std::size_t end = line.text_size();
    return end < line.before_nul ? end : line.before_nul;
}

// The characters before the first line feed or NUL, less the spaces (only 0x20) at the
// end. Leading and inner spaces stay; a tab is content. The general rule, for every
// line; most lines take the quicker one below.
inline std::size_t content_length(const dos::TextLine& line)
{
    if (line.size == 0)
        return 0;
    const std::size_t end = content_end(line);
    return end - dos::text_scan::trailing_blanks(line.text + end, end);
}

// Most lines of a dump: at least 9 characters (so that the "SEEN-BY: " test reads no
// byte past them) and with some character other than a space among the last 8 of the
// content. For such a line, whether it is dropped and, if not, its content length, which
// is never 0 (so the line is always written); for any other line, nothing: the general
// rules apply. The last 8 bytes are looked at once, so that where a line ends decides
// no branch.
struct LongLine {
    bool applies = false;
    bool seen_by = false;
    std::size_t length = 0;
};

inline constexpr std::size_t long_line_size = sizeof line_prefix::seen_by - 1;

inline LongLine classify_long_line(const dos::TextLine& line)
{
    LongLine result;
    if (line.size < long_line_size)
        return result;
    if (is_seen_by_line(line.text, line.size)) {
        result.applies = true;
        result.seen_by = true;
        return result;
    }
    const std::size_t end = content_end(line);
    if (end < 8) [[unlikely]]
        return result; // a NUL near the start
    const std::size_t spaces = dos::text_scan::trailing_blanks(line.text + end, 8);
    if (spaces == 8) [[unlikely]]
        return result; // a long run of spaces at the end
    result.applies = true;
    result.length = end - spaces;
    return result;
}

} // namespace dump_log
