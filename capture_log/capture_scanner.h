#pragma once
#include "dos_runtime/line_source.h"

#include <cstddef>
#include <cstdint>

namespace capture_log {

struct CaptureState;

// A line as read (at most 255 characters and a NUL) and, after normalisation, its
// text, one newline and a NUL.
inline constexpr std::size_t line_buffer_size = dos::LineSource::buffer_size;

// True when a line as read begins with "Scanning " (blank and case included).
bool begins_with_scan_header(const char* line, std::size_t length);

// Cuts the line's trailing blanks (only 0x20) and ends its text with one newline
// and a NUL. The text is the line's `length` bytes (a line as read holds a newline
// only as its last byte, which is not text) up to the first NUL among them.
// Returns line_length, the number of characters before the newline.
std::int16_t normalise_line(char* line, std::size_t length);

// The run after the command line: skips to the first scan header line, routes
// every line from there on, stops one read after a failed write, closes the log.
void scan_capture(dos::LineSource& source, CaptureState& state);

} // namespace capture_log
