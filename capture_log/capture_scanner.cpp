#include "capture_log/capture_scanner.h"

#include "capture_log/capture_state.h"

#include <cstring>
#include <string_view>

namespace capture_log {

namespace {
constexpr std::string_view scan_header_key = "Scanning ";
}

bool begins_with_scan_header(const char* line, std::size_t length)
{
    return length >= scan_header_key.size() &&
           std::memcmp(line, scan_header_key.data(), scan_header_key.size()) == 0;
}

std::int16_t normalise_line(char* line, std::size_t length)
{
    if (length > dos::TextLineInput::max_line)
        length = dos::TextLineInput::max_line; // never past the buffer
    // The text ends at the newline that ends a line as read (it holds no other), or
    // at its first NUL; then the blanks before that end are cut.
    std::size_t text_end = length;
    if (text_end > 0 && line[text_end - 1] == '\n')
        --text_end;
    if (const void* nul = std::memchr(line, '\0', text_end))
        text_end = static_cast<std::size_t>(static_cast<const char*>(nul) - line);
    std::size_t line_length = text_end;
    while (line_length > 0 && line[line_length - 1] == ' ')
        --line_length;
    line[line_length] = '\n';
    line[line_length + 1] = '\0';
    return static_cast<std::int16_t>(line_length);
}

void scan_capture(dos::LineSource& source, CaptureState& state)
{
    char line[line_buffer_size];
    std::size_t length = 0;
    do {
        length = source.read_line(line);
        if (length == 0) {
            close_log(state);
            return;
        }
    } while (!begins_with_scan_header(line, length));

    for (;;) {
        route_line(state, line, normalise_line(line, length));
        length = source.read_line(line);
        // After a failed write the line just read is dropped and the run ends.
        if (length == 0 || state.last_write_failed)
            break;
    }
    close_log(state);
}

} // namespace capture_log
