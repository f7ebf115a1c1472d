#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

namespace capture_log {

// What a normalised line is to the router.
enum class LineKind { text, scan_header, date, separator, seen_by };

// One line shape: the key it begins with (compared exactly, case included) and
// where it counts. A whole-line key must be all of the line's text.
struct LineShape {
    LineKind kind;
    std::string_view key;
    bool counts_outside_message;
    bool counts_inside_message;
    bool whole_line;
};

// The shapes the router recognises. The router dispatches on a line's first
// character, which is each key's first character: among the shapes that count in
// one place (outside or inside a message) no two share it.
inline constexpr LineShape line_shapes[4] = {
    // kind                 key          outside inside whole line
    {LineKind::scan_header, "Scanning ", true,   false, false},
    {LineKind::date,        "Date: ",    true,   false, false},
    {LineKind::separator,   "<<<>>>",    true,   true,  true},
    {LineKind::seen_by,     "SEEN-BY: ", false,  true,  false},
};

namespace shape_dispatch {

inline constexpr std::int8_t no_shape = -1;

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

inline constexpr ShapeDispatch dispatch = make_dispatch();

} // namespace shape_dispatch

// Classifies a normalised line (text of `line_length` characters, then at least
// its newline, so that its first byte may always be read). It runs for every line,
// so it is written here to be inlined: a line of text is told by its first byte.
inline LineKind classify_line(const char* line, std::int16_t line_length, bool in_message)
{
    using shape_dispatch::dispatch;
    // An empty line begins with its newline, which starts no shape.
    const auto first = static_cast<unsigned char>(line[0]);
    const std::int8_t index = in_message ? dispatch.inside[first] : dispatch.outside[first];
    if (index == shape_dispatch::no_shape)
        return LineKind::text;
    const LineShape& shape = line_shapes[index];
    const auto length = static_cast<std::size_t>(std::max<std::int16_t>(line_length, 0));
    const bool fits = shape.whole_line ? length == shape.key.size() : length >= shape.key.size();
    if (!fits)
        return LineKind::text;
    return std::memcmp(line, shape.key.data(), shape.key.size()) == 0 ? shape.kind : LineKind::text;
}

// The largest conference number that can have a log (with every conference logged).
inline constexpr std::int32_t largest_conference = 65535;

// The conference number of a scan header line: the run of digits right after the
// first "(", 0 when there is no "(" or no digit follows it. Once the value passes
// 65535 it stops growing, so a long run of digits never wraps back into the
// numbers that have a log.
std::int32_t conference_from_scan_header(const char* line, std::int16_t line_length);

} // namespace capture_log
