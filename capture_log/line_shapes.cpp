#include "capture_log/line_shapes.h"

#include <array>
#include <cstring>
#include <utility>

namespace capture_log {

// Declared extern in the header, so this definition is seen by other files too.
constexpr LineShape line_shapes[4] = {
    // kind                 key          outside inside whole line
    {LineKind::scan_header, "Scanning ", true,   false, false},
    {LineKind::date,        "Date: ",    true,   false, false},
    {LineKind::separator,   "<<<>>>",    true,   true,  true},
    {LineKind::seen_by,     "SEEN-BY: ", false,  true,  false},
};

namespace {

constexpr std::int8_t no_shape = -1;

// For each first byte of a line, outside and inside a message, the one shape it
// may have (its index in `line_shapes`), or none.
struct ShapeDispatch {
    std::array<std::int8_t, 256> outside;
    std::array<std::int8_t, 256> inside;
};

constexpr ShapeDispatch make_dispatch()
{
    ShapeDispatch dispatch{};
    dispatch.outside.fill(no_shape);
    dispatch.inside.fill(no_shape);
    for (std::size_t i = 0; i < std::size(line_shapes); ++i) {
        const LineShape& shape = line_shapes[i];
        const auto first = static_cast<unsigned char>(shape.key[0]);
        for (auto [counts, table] : {std::pair{shape.counts_outside_message, &dispatch.outside},
                                     std::pair{shape.counts_inside_message, &dispatch.inside}}) {
            if (!counts)
                continue;
            if ((*table)[first] != no_shape)
                throw "two shapes of one first character count in the same place";
            (*table)[first] = static_cast<std::int8_t>(i);
        }
    }
    return dispatch;
}

constexpr ShapeDispatch dispatch = make_dispatch();

} // namespace

LineKind classify_line(const char* line, std::int16_t line_length, bool in_message)
{
    if (line_length <= 0)
        return LineKind::text;
    const auto first = static_cast<unsigned char>(line[0]);
    const std::int8_t index = in_message ? dispatch.inside[first] : dispatch.outside[first];
    if (index == no_shape)
        return LineKind::text;
    const LineShape& shape = line_shapes[index];
    const auto length = static_cast<std::size_t>(line_length);
    const bool fits = shape.whole_line ? length == shape.key.size() : length >= shape.key.size();
    if (!fits)
        return LineKind::text;
    // The keys are short and most lines differ early: a plain loop, not a call.
    for (std::size_t i = 1; i < shape.key.size(); ++i) {
        if (line[i] != shape.key[i])
            return LineKind::text;
    }
    return shape.kind;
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
