/*
 * Reads the conference number out of a scan header line, looking no further than the given length.
 */
#include "capture_log/line_shapes.h"

#include <cstring>

namespace capture_log {

std::int32_t conference_from_scan_header(const char* line, std::int16_t line_length)
{
    if (line_length <= 0)
        return 0;
    const char* end = line + line_length;
    const auto* open = static_cast<const char*>(std::memchr(line, '(', static_cast<std::size_t>(line_length)));
    if (open == nullptr)
        return 0;
    std::int32_t value = 0;
    for (const char* p = open + 1; p < end && *p >= '0' && *p <= '9'; ++p) {
        // The last step starts from at most 65535, so the value never exceeds 655359.
        if (value <= largest_conference)
            value = value * 10 + (*p - '0');
    }
    return value;
}

} // namespace capture_log
