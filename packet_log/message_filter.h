#pragma once
#include "packet_log/filter_tables.h"
#include "packet_log/heading_fields.h"
#include "packet_log/log_failures.h"
#include "packet_log/log_target.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace packet_log {

// Turns one message at a time into log text: a heading of fixed layout, then the
// text with ANSI control sequences and @X colour codes taken out, carriage returns
// and NULs dropped, trailing spaces cut and runs of empty lines collapsed. The log
// receives 4096-byte pieces while the message runs and, at its end, everything up
// to the end of its last line.
//
// Calls come in the order begin_message, feed (any number of times, with the text
// split anywhere), end_message, for one message at a time.
// The filter's counters and state while a loop runs: a copy of its own, kept in
// registers (stores into the buffer could otherwise be taken to change them).
struct FilterCursor {
    int pos;
    int line_mark;
    int code_mark;
    FilterState state;
};

class MessageFilter {
public:
    static constexpr int buffer_size = 4352;
    static constexpr int piece_size = 4096;
    static constexpr int flush_threshold = 4336; // leaves room for the 2 bytes an action adds

    explicit MessageFilter(LogFailures& failures);

    void begin_message(const HeadingFields& fields, LogTarget target);
    // The same with the fields where they lie in a header record (the layout of
    // HeadingFields): they are read before begin_message returns.
    void begin_message(const std::uint8_t* heading_fields, LogTarget target);
    // A message without its heading: only its text reaches the log, by the same
    // rules (empty lines at its start dropped as after a heading).
    void begin_text(LogTarget target);
    void feed(const std::uint8_t* bytes, std::size_t n);
    // True when the message went whole to a log that took it (as far as is known yet:
    // a write in the background may still fail).
    bool end_message();
    // Instead of end_message, for a message cut by a stop signal: none of its text
    // reaches the log.
    void abandon_message();

    FilterState state() const { return state_; }

private:
    FilterCursor run(const std::uint8_t* p, const std::uint8_t* end, FilterCursor c);
    FilterCursor flush_piece(FilterCursor c);
    void write_out(int n);
    FilterCursor cursor() const { return {pos_, line_mark_, code_mark_, state_}; }
    void keep(const FilterCursor& c);

    LogFailures& failures_;
    LogTarget target_;
    std::array<char, buffer_size> buffer_{};
    std::int16_t pos_ = 0;
    std::int16_t line_mark_ = 0; // just after the last line feed put: where the current line begins
    std::int16_t code_mark_ = 0; // the '@' of a possible @X code
    FilterState state_ = FilterState::Normal;
    int unwritten_ = 0; // the bytes at the buffer's start that stand in for a heading
};

} // namespace packet_log
