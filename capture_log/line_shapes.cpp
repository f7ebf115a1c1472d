#include "capture_log/line_shapes.h"

#include <cstring>

namespace capture_log {

const LineShape line_shapes[4] = {
    // kind                 key          outside inside whole line
    {LineKind::scan_header, "Scanning ", true,   false, false},
    {LineKind::date,        "Date: ",    true,   false, false},
    {LineKind::separator,   "<<<>>>",    true,   true,  true},
    {LineKind::seen_by,     "SEEN-BY: ", false,  true,  false},
};

LineKind classify_line(const char* line, std::int16_t line_length, bool in_message)
{
    if (line_length <= 0)
        return LineKind::text;
    const auto length = static_cast<std::size_t>(line_length);
    for (const LineShape& shape : line_shapes) {
        if (line[0] != shape.key[0])
            continue;
        if (!(in_message ? shape.counts_inside_message : shape.counts_outside_message))
            continue;
        const bool fits = shape.whole_line ? length == shape.key.size() : length >= shape.key.size();
        if (fits && std::memcmp(line, shape.key.data(), shape.key.size()) == 0)
            return shape.kind;
    }
    return LineKind::text;
}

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
        if (value <= largest_conference)
            value = value * 10 + (*p - '0');
    }
    return value;
}

} // namespace capture_log
