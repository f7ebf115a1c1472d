#pragma once
#include "dos_runtime/text_line_input.h"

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

// The characters before the first line feed or NUL, less the spaces (only 0x20) at the
// end. Leading and inner spaces stay; a tab is content.
inline std::size_t content_length(const dos::TextLine& line)
{
    // A line feed can only be the line's last character.
    std::size_t end = line.before_nul;
    if (end == line.size && end > 0 && line.text[end - 1] == '\n')
        --end;
    while (end > 0 && line.text[end - 1] == ' ')
        --end;
    return end;
}

} // namespace dump_log
