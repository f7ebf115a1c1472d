#include "capture_log/capture_scanner.h"

#include "capture_log/capture_state.h"

#include <cstring>
#include <string_view>

namespace capture_log {

namespace {

constexpr std::string_view scan_header_key = "Scanning ";

// Each line is routed where it lies in the source, before the next is asked for.
template <typename Lines, std::int16_t (*kept)(const dos::TextLine&)>
void scan_lines(Lines& source, CaptureState& state)
{
    dos::TextLine line;
    do {
        line = source.next_line();
        if (line.size == 0) {
            close_log(state); // no message began
            return;
        }
    } while (!begins_with_scan_header(line.text, line.size));

    for (;;) {
        route_line(state, line.text, kept(line));
        line = source.next_line();
        // After a failed write the line just read is dropped and the run ends.
        if (line.size == 0 || state.last_write_failed)
            break;
    }
    if (source.stopped())
        abandon_message_cut_by_stop(state);
    close_log(state);
}

} // namespace

bool begins_with_scan_header(const char* line, std::size_t length)
{
    return length >= scan_header_key.size() &&
           std::memcmp(line, scan_header_key.data(), scan_header_key.size()) == 0;
}

void scan_capture(dos::LineSource& source, CaptureState& state)
{
    scan_lines<dos::LineSource, kept_length>(source, state);
}

void scan_capture(dos::TextLineInput& source, CaptureState& state)
{
    scan_lines<dos::TextLineInput, kept_length_in_input>(source, state);
}

} // namespace capture_log
