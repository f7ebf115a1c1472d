#pragma once
#include "dos_runtime/dos_text_log.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <unistd.h>

namespace capture_log {

// The line router's state for one run: which message and conference the capture
// is in, and the one open conference log.
struct CaptureState {
    static constexpr int conference_count = 100; // logs exist for conferences 0..99

    explicit CaptureState(std::string prefix, int report_to = STDERR_FILENO)
        : filespec2(std::move(prefix)), report_fd(report_to) {}

    std::string filespec2;              // prefix of every log file name
    bool in_message = false;            // from a date line up to the next separator line
    std::int16_t scan_conference = -1;  // from the last scan header line; -1 before any
    std::int16_t log_conference = -1;   // conference a log was last selected for; -1 before any
    dos::DosTextLog log_file;           // the one open log, if any
    bool log_usable = false;            // a log is open and no write to it has failed
    bool last_write_failed = false;     // the last write failed: the scanner stops reading
    std::int16_t previous_length = 0;   // line_length of the previous line, as its rule left it

    // Failures are reported on this descriptor (standard error in the program).
    int report_fd;
    // A conference whose log could not be opened is reported once per run.
    std::bitset<conference_count> open_failure_reported;
    // Something was reported: a log that could not be opened or a write that failed.
    bool failure_reported = false;
};


// Routes one normalised line: `line` holds `line_length` characters of text, a
// newline and a NUL (a SEEN-BY line is turned into an empty line in place).
void route_line(CaptureState& state, char* line, std::int16_t line_length);

// Closes the open log, if any, reporting a write failure found only now.
void close_log(CaptureState& state);

} // namespace capture_log
