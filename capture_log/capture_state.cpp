#include "capture_log/capture_state.h"

#include "capture_log/line_shapes.h"
#include "dos_runtime/conference_log_name.h"
#include "dos_runtime/log_messages.h"
#include "dos_runtime/fd_io.h"

#include <cstdio>

namespace capture_log {

namespace {

void report(CaptureState& state, const std::string& text)
{
    dos::write_all(state.report_fd, text.data(), text.size());
    state.failure_reported = true;
}

void report_write_failure(CaptureState& state, int error_number)
{
    report(state, dos::log_write_failure_message(error_number));
}

// Every write to the log is a line of text and its line end, and goes through here.
// The log is buffered, so a refusal usually shows when a full buffer is handed to
// the file.
void write_line_checked(CaptureState& state, const char* text, std::size_t n)
{
    if (state.log->file.write_line(text, n))
        state.last_write_failed = false;
    else
        fail_log_write(state);
}

// A message's text reaches the log whole: it is marked from its date line to the
// empty line its separator gives.
void end_message(CaptureState& state)
{
    if (state.log == nullptr)
        return;
    const bool ended = state.log->file.end_message();
    if (ended && state.log_usable)
        ++state.messages_logged;
    if (ended || !state.log_usable)
        return; // a failure already reported is not reported again
    fail_log_write(state);
}

// A log that is not in use any more met a failure: it is told, and the run goes on.
auto reporter(CaptureState& state)
{
    return [&state](int error_number) { report_write_failure(state, error_number); };
}

// The log of the conference, from those kept open or opened now. A log kept open
// that met a failure is opened afresh, as one closed at the change would be.
ConferenceLogs::Log* open_log(CaptureState& state, std::int32_t conference)
{
    ConferenceLogs::Log* log = state.logs.find(conference);
    if (log != nullptr && log->usable)
        return log;
    if (log != nullptr)
        state.logs.close(*log); // its failure was told when it was met
    const std::string name = dos::conference_log_name(state.filespec2, conference);
    const int error_number = state.logs.open(conference, name.c_str(), log, reporter(state));
    if (error_number == 0)
        return log;
    if (!state.open_failure_reported.test(static_cast<std::size_t>(conference))) {
        state.open_failure_reported.set(static_cast<std::size_t>(conference));
        report(state, dos::log_open_failure_message(name, error_number));
    }
    state.failure_reported = true;
    return nullptr;
}

// A log that gets this many messages in a row goes to the large buffer.
constexpr long messages_before_large_buffer = 8;

// At the date line of a message that stays in the conference: after a run of
// messages, its log is moved to the large buffer (once per run of them).
void keep_log(CaptureState& state)
{
    if (++state.messages_since_selected != messages_before_large_buffer || state.log == nullptr ||
        !state.log_usable || state.logs.in_large_place(*state.log))
        return;
    const std::string name = dos::conference_log_name(state.filespec2, state.log_conference);
    const int error_number = state.logs.move_to_large_place(state.log, name.c_str(), reporter(state));
    if (error_number != 0) {
        state.log_usable = false;
        report(state, dos::log_open_failure_message(name, error_number));
        return;
    }
    state.logs.hand_over_others_of_its_file(*state.log, reporter(state));
}

// At a date line whose conference differs from the one last selected. The log
// left stays open for its conference's next message.
void select_log(CaptureState& state)
{
    state.messages_since_selected = 0;
    state.log = nullptr;
    state.log_conference = state.scan_conference;
    state.log_usable = false;
    const std::int32_t conference = state.scan_conference;
    if (conference < 0 || conference > largest_logged_conference(state.options))
        return; // no log for this number, by rule: not a failure
    state.log = open_log(state, conference);
    if (state.log == nullptr)
        return;
    state.logs.hand_over_others_of_its_file(*state.log, reporter(state));
    state.log_usable = true;
}

} // namespace

void fail_log_write(CaptureState& state)
{
    state.last_write_failed = true;
    state.log_usable = false;
    state.log->usable = false;
    report_write_failure(state, state.log->file.error_number());
}

std::int16_t route_shaped_line(CaptureState& state, LineKind kind, const char* line,
                               std::int16_t line_length)
{
    switch (kind) {
    case LineKind::separator:
        if (state.in_message && state.log_usable)
            write_line_checked(state, line, 0); // every message ends with one empty line
        if (state.in_message)
            end_message(state);
        state.in_message = false;
        return 0;
    case LineKind::date:
        state.in_message = true;
        if (state.log_conference != state.scan_conference)
            select_log(state);
        else
            keep_log(state);
        if (state.scan_conference > largest_logged_conference(state.options))
            ++state.messages_above_largest_conference;
        if (state.log != nullptr) {
            state.logs.begin_message(*state.log);
            state.log->file.begin_message();
        }
        return line_length; // the date line is the message's first line
    case LineKind::scan_header:
        state.scan_conference = conference_from_scan_header(line, line_length);
        return line_length;
    case LineKind::seen_by:
        return 0;
    case LineKind::text:
        break;
    }
    return line_length;
}

void abandon_message_cut_by_stop(CaptureState& state)
{
    if (state.in_message && state.log != nullptr && state.log_usable)
        state.log->file.abandon_message();
    state.message_cut_by_stop = state.in_message;
    state.in_message = false;
}

void close_log(CaptureState& state)
{
    state.log = nullptr;
    state.log_usable = false;
    state.logs.close_all(reporter(state));
    const std::string not_written = state.logs.refused_logs().report("message");
    if (!not_written.empty())
        dos::write_all(state.report_fd, not_written.data(), not_written.size());
}

} // namespace capture_log
