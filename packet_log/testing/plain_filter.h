/*
 * Filters message text through a small state machine into one buffer that is written to the log in
 * pieces. begin_message lays down the heading and resets the marks, feed looks up an action for
 * each byte and act carries it out, and end_message closes the last line and writes what is left.
 * Since state, marks and buffer live in the object, the text may be split between feed calls
 * anywhere. The log given to begin_message is used until end_message returns, so it must not be
 * null and must outlive the message.
 */
#pragma once
// The message text filter written the plain way, one byte at a time through the
// two tables, for the tests and the fuzz targets to hold the fast filter against.
// It keeps the filter's own rules: a NUL in a heading field is a space, and at the
// end of a message a last line without its line end is still a line.
#include "packet_log/filter_tables.h"
#include "packet_log/heading_fields.h"
#include "packet_log/log_target.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace packet_test {

class PlainFilter {
public:
    static constexpr int piece_size = 4096;
    static constexpr int flush_threshold = 4336;

    void begin_message(const packet_log::HeadingFields& f, packet_log::LogWriter* log)
    {
        log_ = log;
        pos_ = 0;
        code_mark_ = 0;
        put_text("\nDate: ");
        put_field(f.date.data(), 8);
        put_text(" (");
        put_field(f.time.data(), 5);
        put_text(")              Number: ");
        put_field(f.number.data(), cut(f.number.data(), 7));
        put_text("\n  To: ");
        const int reference = cut(f.reference.data(), 7);
        // A blank reference or a lone "0" counts as none. Otherwise the addressee keeps its full
        // 25 columns, so that the reference starts in a fixed place.
        if (reference == 0 || (reference == 1 && f.reference[0] == '0')) {
            put_field(f.addressee.data(), cut(f.addressee.data(), 25));
        } else {
            put_field(f.addressee.data(), 25);
            put_text("     Refer#: ");
            put_field(f.reference.data(), reference);
        }
        put_text("\nFrom: ");
        put_field(f.sender.data(), cut(f.sender.data(), 25));
        put_text("\nSubj: ");
        put_field(f.subject.data(), cut(f.subject.data(), 25));
        put_text("\n\n");
        // The heading counts as finished lines: trimming cannot reach into it, and its closing
        // empty line makes end_line drop blank lines at the start of the text.
        line_mark_ = pos_;
        state_ = packet_log::FilterState::Normal;
    }

    void feed(const std::uint8_t* bytes, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            current_ = bytes[i];
            // Room is made before the byte is acted on. An action adds two bytes at most, so from
            // 4335 the position reaches 4337, well inside the 4352 of the buffer.
            if (pos_ >= flush_threshold)
                flush();
            act(packet_log::action_for(state_, packet_log::char_class_table[current_]));
        }
    }

    void end_message()
    {
        int end = pos_;
        while (end > line_mark_ && buffer_[static_cast<std::size_t>(end) - 1] == ' ')
            --end;
        // A last line of spaces only is not ended, and is left out below because the write stops
        // at line_mark_. An escape still held is dropped too, as it was never put in the buffer.
        if (end > line_mark_)
            end_line();
        if (line_mark_ > 0)
            log_->write(buffer_.data(), static_cast<std::size_t>(line_mark_));
    }

    packet_log::FilterState state() const { return state_; }

private:
    static bool is_space_or_nul(char c) { return c == ' ' || c == '\0'; }

    static int cut(const char* field, int width)
    {
        while (width > 0 && is_space_or_nul(field[width - 1]))
            --width;
        return width;
    }

    void put(std::uint8_t b) { buffer_[static_cast<std::size_t>(pos_++)] = static_cast<char>(b); }
    void put_text(const char* text)
    {
        for (; *text; ++text)
            put(static_cast<std::uint8_t>(*text));
    }
    void put_field(const char* field, int n)
    {
        for (int i = 0; i < n; ++i)
            put(field[i] == '\0' ? ' ' : static_cast<std::uint8_t>(field[i]));
    }

    // Writes the first 4096 bytes and moves the rest down: from 4336, 240 stay. This tail keeps
    // recent bytes within reach of trimming and code removal. A mark inside the written piece
    // becomes 0, so a longer line can then be trimmed only back to the buffer's start.
    void flush()
    {
        log_->write(buffer_.data(), piece_size);
        pos_ -= piece_size;
        code_mark_ = code_mark_ >= piece_size ? code_mark_ - piece_size : 0;
        line_mark_ = line_mark_ >= piece_size ? line_mark_ - piece_size : 0;
        std::memmove(buffer_.data(), buffer_.data() + piece_size, static_cast<std::size_t>(pos_));
    }

    void end_line()
    {
        while (pos_ > line_mark_ && buffer_[static_cast<std::size_t>(pos_) - 1] == ' ')
            --pos_;
        // Drops an empty line that follows another empty one. With "a\n\n" in the buffer and
        // line_mark_ at 3, the byte at 1 is a line feed, so nothing is added; after "a\n" the mark
        // is 2, the byte at 0 is 'a', and the empty line is kept.
        if (!(pos_ <= line_mark_ && line_mark_ >= 2 && buffer_[static_cast<std::size_t>(line_mark_) - 2] == '\n')) {
            put('\n');
            line_mark_ = pos_;
        }
        state_ = packet_log::FilterState::Normal;
    }

    static bool is_hex(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    }

    void begin_code()
    {
        state_ = packet_log::FilterState::AtCode;
        code_mark_ = pos_;
        put(current_);
    }

    void act(packet_log::FilterAction action)
    {
        using A = packet_log::FilterAction;
        using S = packet_log::FilterState;
        constexpr std::uint8_t esc = 0x1B;
        switch (action) {
        case A::append: put(current_); break;
        case A::append_and_leave: state_ = S::Normal; put(current_); break;
        case A::append_check_code:
            put(current_);
            // Tested when exactly four bytes stand from the mark: the opening byte, 'X' and two
            // hex digits, as in X1F after the opener, are taken out again. Anything else stays as
            // text.
            if (pos_ - code_mark_ == 4 && buffer_[static_cast<std::size_t>(code_mark_) + 1] == 'X' &&
                is_hex(buffer_[static_cast<std::size_t>(code_mark_) + 2]) &&
                is_hex(buffer_[static_cast<std::size_t>(code_mark_) + 3])) {
                pos_ -= 4;
                state_ = S::Normal;
            }
            break;
        case A::begin_code: begin_code(); break;
        case A::end_line: end_line(); break;
        case A::ignore: break;
        // The escape is not stored yet; the next byte's action decides whether it is put out or
        // swallowed with a sequence.
        case A::hold_escape: state_ = S::Escape; break;
        case A::enter_sequence: state_ = S::Sequence; break;
        case A::leave: state_ = S::Normal; break;
        case A::emit_escape: state_ = S::Normal; put(esc); break;
        case A::emit_escape_and_byte: state_ = S::Normal; put(esc); put(current_); break;
        case A::emit_escape_begin_code: put(esc); begin_code(); break;
        // The escape goes in first, so the line is not empty and spaces before it are not trimmed.
        case A::emit_escape_end_line: put(esc); end_line(); break;
        case A::undefined: break;
        }
    }

    packet_log::LogWriter* log_ = nullptr;
    std::array<char, 4352> buffer_{};
    int pos_ = 0;
    // Start of the unfinished line; everything before it is final, and trimming stops here.
    int line_mark_ = 0;
    int code_mark_ = 0;
    std::uint8_t current_ = 0;
    packet_log::FilterState state_ = packet_log::FilterState::Normal;
};

} // namespace packet_test
