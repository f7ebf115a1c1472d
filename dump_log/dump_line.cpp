/*
 * Tests a line's opening bytes against two fixed prefixes, length first so a short line is never
 * read past its end, and measures the part of a line left once its end is trimmed.
 */
#include "dump_log/dump_line.h"

#include <cstring>

namespace dump_log {

namespace {
constexpr char message_header[] = "Msg #:";
constexpr char seen_by[] = "SEEN-BY: ";

template <std::size_t N>
bool begins_with(const char* line, std::size_t length, const char (&prefix)[N])
{
    return length >= N - 1 && std::memcmp(line, prefix, N - 1) == 0;
}
} // namespace

bool is_message_header(const char* line, std::size_t length)
{
    return begins_with(line, length, message_header);
}

bool is_seen_by_line(const char* line, std::size_t length)
{
    return begins_with(line, length, seen_by);
}

std::size_t content_length(const dos::TextLine& line)
{
    // A line feed can only be the line's last character.
    std::size_t end = line.before_nul;
    // An earlier NUL already leaves the line feed outside, so this applies only when no NUL cut
    // the line: "Hi  \n" goes from 5 to 4, then to 2 in the loop.
    if (end == line.size && end > 0 && line.text[end - 1] == '\n')
        --end;
    while (end > 0 && line.text[end - 1] == ' ')
        --end;
    return end;
}

} // namespace dump_log
