#pragma once
#include "dos_runtime/text_line_input.h"

#include <cstddef>

namespace dump_log {

// The rules for one input line of a message text dump. A line is what the line input
// delivered: at most 255 characters, its line feed included when it had one (a line
// feed is always a line's last character).

// A line beginning "Msg #:" (exactly, case counts) starts the copying.
bool is_message_header(const char* line, std::size_t length);

// A line beginning "SEEN-BY: " (the space included) is dropped.
bool is_seen_by_line(const char* line, std::size_t length);

// The characters before the first line feed or NUL, less the spaces (only 0x20) at the
// end. Leading and inner spaces stay; a tab is content.
std::size_t content_length(const dos::TextLine& line);

} // namespace dump_log
