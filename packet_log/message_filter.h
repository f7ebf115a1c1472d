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
    void feed(const std::uint8_t* bytes, std::size_t n);
    void end_message();

    FilterState state() const { return state_; }

private:
    void put(std::uint8_t b) { buffer_[pos_++] = static_cast<char>(b); }
    const std::uint8_t* run_normal(const std::uint8_t* p, const std::uint8_t* end);
    void end_line_rule();
    void flush_piece();
    void write_out(int n);

    void perform(FilterAction action);
    void append();
    void append_and_leave();
    void append_check_code();
    void begin_code();
    void end_line();
    void ignore();
    void hold_escape();
    void enter_sequence();
    void leave();
    void emit_escape();
    void emit_escape_and_byte();
    void emit_escape_begin_code();
    void emit_escape_end_line();

    LogFailures& failures_;
    LogTarget target_;
    std::array<char, buffer_size> buffer_{};
    std::int16_t pos_ = 0;
    std::int16_t line_mark_ = 0; // just after the last line feed put: where the current line begins
    std::int16_t code_mark_ = 0; // the '@' of a possible @X code
    std::uint8_t current_ = 0;
    FilterState state_ = FilterState::Normal;
};

} // namespace packet_log
