#pragma once
#include "dos_runtime/line_source.h"
#include "dos_runtime/text_line_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace capture_log {

struct CaptureState;

// True when a line as read begins with "Scanning " (blank and case included).
bool begins_with_scan_header(const char* line, std::size_t length);

// The length of a line as read once normalised: its text ends at its first NUL or at
// the line end, and the blanks (only 0x20) before that end are cut. The input found
// the first NUL and the line end already.
inline std::size_t text_end(const dos::TextLine& line)
{
    return std::min(line.before_nul, line.text_size());
}
inline std::int16_t kept_length(const dos::TextLine& line)
{
    const std::size_t end = text_end(line);
    return static_cast<std::int16_t>(end - dos::text_scan::trailing_blanks(line.text + end, end));
}
// The same for a line from the text input, before which there is room to look.
inline std::int16_t kept_length_in_input(const dos::TextLine& line)
{
    static_assert(dos::TextLineInput::readable_before_line >= 16);
    const std::size_t end = text_end(line);
    return static_cast<std::int16_t>(end - dos::text_scan::trailing_blanks_with_room(line.text + end, end));
}

// The run after the command line: skips to the first scan header line, routes
// every line from there on, stops one read after a failed write, closes the log.
// The lines come from a list in the tests and straight from the text input in the
// program.
void scan_capture(dos::LineSource& source, CaptureState& state);
void scan_capture(dos::TextLineInput& source, CaptureState& state);

} // namespace capture_log
