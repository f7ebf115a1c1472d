#pragma once
#include "capture_log/conference_logs.h"
#include "capture_log/line_shapes.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <utility>

namespace capture_log {

// What a run may be asked for besides the prefix.
struct CaptureOptions {
    bool all_conferences = false; // a log for every conference up to 65535, not only 0..99
    bool utf8 = false;            // logs written as UTF-8 with LF line ends
};

// The conferences that have a log: 0..99, or 0..65535 with all_conferences.
inline constexpr std::int32_t largest_two_digit_conference = 99;
inline constexpr std::int32_t largest_logged_conference(const CaptureOptions& options)
{
    return options.all_conferences ? largest_conference : largest_two_digit_conference;
}

// The line router's state for one run: which message and conference the capture
// is in, and the conference logs kept open (at most `most_open_logs` at a time).
struct CaptureState {
    explicit CaptureState(std::string prefix, int report_to = STDERR_FILENO, CaptureOptions run_options = {},
                          std::size_t most_open_logs = ConferenceLogs::open_limit())
        : filespec2(std::move(prefix)), options(run_options), logs(most_open_logs, largest_logged_conference(options), options.utf8),
          report_fd(report_to)
    {
    }

    std::string filespec2;              // prefix of every log file name
    CaptureOptions options;
    bool in_message = false;            // from a date line up to the next separator line
    std::int32_t scan_conference = -1;  // from the last scan header line; -1 before any
    std::int32_t log_conference = -1;   // conference a log was last selected for; -1 before any
    ConferenceLogs logs;                // the logs kept open
    ConferenceLogs::Log* log = nullptr; // the log of log_conference, when it is open
    bool log_usable = false;            // that log is open and no write to it has failed
    long messages_since_selected = 0;   // in log_conference since the log was selected
    bool last_write_failed = false;     // the last write failed: the scanner stops reading
    std::int16_t previous_length = 0;   // line_length of the previous line, as its rule left it

    // Failures are reported on this descriptor (standard error in the program).
    int report_fd;
    // A conference whose log could not be opened is reported once per run.
    std::bitset<largest_conference + 1> open_failure_reported;
    // Messages whose conference is above the largest that has a log.
    long messages_above_largest_conference = 0;
    // Messages that went whole to a log, as far as is known yet (a write in the
    // background may still fail), and whether a stop signal cut one short.
    std::uint64_t messages_logged = 0;
    bool message_cut_by_stop = false;
    // Something was reported: a log that could not be opened or a write that failed.
    bool failure_reported = false;
};


// The rarer part of routing a line: one of the shapes. Returns the length the line
// is logged with.
std::int16_t route_shaped_line(CaptureState& state, LineKind kind, const char* line,
                               std::int16_t line_length);

// A write to the log failed: the scanner stops, the log is given up, the failure told.
void fail_log_write(CaptureState& state);

// Routes one normalised line: the first `line_length` characters of `line` (a
// SEEN-BY line is logged as an empty line). It runs for every line, so its usual
// path, a line of text, is written here to be inlined.
inline void route_line(CaptureState& state, const char* line, std::int16_t line_length)
{
    const LineKind kind = classify_line(line, line_length, state.in_message);
    if (kind != LineKind::text)
        line_length = route_shaped_line(state, kind, line, line_length);
    // An empty line is written only after a line that was not empty.
    if (state.in_message && (state.previous_length != 0 || line_length != 0) && state.log_usable) {
        if (state.log->file.write_line(line, static_cast<std::size_t>(line_length)))
            state.last_write_failed = false;
        else
            fail_log_write(state);
    }
    state.previous_length = line_length;
}

// A stop signal ended the input inside a message: none of that message is kept (the
// messages whose end was read are written as the logs close).
void abandon_message_cut_by_stop(CaptureState& state);

// Closes every open log, in the order of their conference numbers, reporting each
// write failure found only now.
void close_log(CaptureState& state);

} // namespace capture_log
