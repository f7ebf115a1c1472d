#pragma once
#include <cstdint>
#include <string_view>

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
extern const LineShape line_shapes[4];

// Classifies a normalised line (text of `line_length` characters, then its newline).
LineKind classify_line(const char* line, std::int16_t line_length, bool in_message);

// The largest conference number that can have a log (with every conference logged).
inline constexpr std::int32_t largest_conference = 65535;

// The conference number of a scan header line: the run of digits right after the
// first "(", 0 when there is no "(" or no digit follows it. Once the value passes
// 65535 it stops growing, so a long run of digits never wraps back into the
// numbers that have a log.
std::int32_t conference_from_scan_header(const char* line, std::int16_t line_length);

} // namespace capture_log
