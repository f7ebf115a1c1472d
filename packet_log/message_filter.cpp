#include "packet_log/message_filter.h"

#include <cstring>

namespace packet_log {

namespace {
constexpr std::uint8_t escape = 0x1B;

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A NUL in a header field counts as a space, so that NUL padding is cut like
// space padding and no NUL ever reaches a log.
char field_byte(char c)
{
    return c == '\0' ? ' ' : c;
}

// The length of a field up to and including its last byte that is not a space.
int cut_length(const char* field, int width)
{
    while (width > 0 && field_byte(field[width - 1]) == ' ')
        --width;
    return width;
}
} // namespace

// An action and the routine that carries it out.
struct ActionRoutine {
    FilterAction action;
    void (MessageFilter::*routine)();
};

// The rows laid out as a table indexed by action; an action without a row gets none.
template <std::size_t N>
constexpr std::array<void (MessageFilter::*)(), filter_action_count> index_by_action(const ActionRoutine (&rows)[N])
{
    std::array<void (MessageFilter::*)(), filter_action_count> table{};
    for (const ActionRoutine& row : rows)
        table[static_cast<std::size_t>(row.action)] = row.routine;
    return table;
}

// Every action but `undefined` has exactly one row.
template <std::size_t N>
constexpr bool every_action_has_a_routine(const ActionRoutine (&rows)[N])
{
    for (int action = 0; action < filter_action_count; ++action) {
        int found = 0;
        for (const ActionRoutine& row : rows)
            found += static_cast<int>(row.action) == action ? 1 : 0;
        if (found != (action == static_cast<int>(FilterAction::undefined) ? 0 : 1))
            return false;
    }
    return true;
}

// A nested class, so that it may name the filter's private routines.
struct MessageFilter::Routines {
    static constexpr ActionRoutine rows[] = {
        {FilterAction::append, &MessageFilter::append},
        {FilterAction::append_and_leave, &MessageFilter::append_and_leave},
        {FilterAction::append_check_code, &MessageFilter::append_check_code},
        {FilterAction::begin_code, &MessageFilter::begin_code},
        {FilterAction::end_line, &MessageFilter::end_line},
        {FilterAction::ignore, &MessageFilter::ignore},
        {FilterAction::hold_escape, &MessageFilter::hold_escape},
        {FilterAction::enter_sequence, &MessageFilter::enter_sequence},
        {FilterAction::leave, &MessageFilter::leave},
        {FilterAction::emit_escape, &MessageFilter::emit_escape},
        {FilterAction::emit_escape_and_byte, &MessageFilter::emit_escape_and_byte},
        {FilterAction::emit_escape_begin_code, &MessageFilter::emit_escape_begin_code},
        {FilterAction::emit_escape_end_line, &MessageFilter::emit_escape_end_line},
    };
    static constexpr std::array<Routine, filter_action_count> table = index_by_action(rows);

    static_assert(every_action_has_a_routine(rows), "every FilterAction needs one routine");
};

MessageFilter::MessageFilter(LogFailures& failures)
    : failures_(failures), classes_(build_char_class_table())
{
}

void MessageFilter::put_text(const char* text)
{
    while (*text)
        put(static_cast<std::uint8_t>(*text++));
}

void MessageFilter::put_field(const char* field, int width, bool cut)
{
    const int n = cut ? cut_length(field, width) : width;
    for (int i = 0; i < n; ++i)
        put(static_cast<std::uint8_t>(field_byte(field[i])));
}

void MessageFilter::begin_message(const HeadingFields& f, LogTarget target)
{
    target_ = target;
    if (target_.log)
        target_.log->begin_message();
    pos_ = 0;
    code_mark_ = 0;
    put_text("\nDate: ");
    put_field(f.date.data(), 8, false);
    put_text(" (");
    put_field(f.time.data(), 5, false);
    put_text(")              Number: ");
    put_field(f.number.data(), 7, true);
    put_text("\n  To: ");
    const int reference_length = cut_length(f.reference.data(), 7);
    if (reference_length == 0 || (reference_length == 1 && f.reference[0] == '0')) {
        put_field(f.addressee.data(), 25, true);
    } else {
        put_field(f.addressee.data(), 25, false);
        put_text("     Refer#: ");
        put_field(f.reference.data(), reference_length, false);
    }
    put_text("\nFrom: ");
    put_field(f.sender.data(), 25, true);
    put_text("\nSubj: ");
    put_field(f.subject.data(), 25, true);
    put_text("\n\n");
    line_mark_ = pos_;
    state_ = FilterState::Normal;
}

void MessageFilter::feed(const std::uint8_t* bytes, std::size_t n)
{
    std::size_t i = 0;
    while (i < n) {
        if (state_ == FilterState::Normal) {
            // Plain text is copied without the action table; the same as `append` per byte.
            while (i < n && pos_ < flush_threshold && classes_[bytes[i]] < CharClass::At)
                buffer_[pos_++] = static_cast<char>(bytes[i++]);
            if (i == n)
                break;
        }
        current_ = bytes[i++];
        if (pos_ >= flush_threshold)
            flush_piece();
        (this->*Routines::table[static_cast<std::size_t>(action_for(state_, classes_[current_]))])();
    }
}

void MessageFilter::end_message()
{
    // A last line without its line end is still a line; the spaces filling the
    // last record are not.
    int end = pos_;
    while (end > line_mark_ && buffer_[end - 1] == ' ')
        --end;
    if (end > line_mark_)
        end_line_rule();
    if (line_mark_ > 0)
        write_out(line_mark_);
    if (target_.log) {
        const int err = target_.log->end_message();
        if (err != 0 && target_.can_write()) {
            *target_.writable = false;
            failures_.write_failed(err);
        }
    }
    target_ = LogTarget{};
}

void MessageFilter::write_out(int n)
{
    if (!target_.can_write())
        return;
    if (int err = target_.log->write(buffer_.data(), static_cast<std::size_t>(n)); err != 0) {
        *target_.writable = false;
        failures_.write_failed(err);
    }
}

void MessageFilter::flush_piece()
{
    write_out(piece_size);
    pos_ = static_cast<std::int16_t>(pos_ - piece_size);
    code_mark_ = static_cast<std::int16_t>(code_mark_ >= piece_size ? code_mark_ - piece_size : 0);
    line_mark_ = static_cast<std::int16_t>(line_mark_ >= piece_size ? line_mark_ - piece_size : 0);
    std::memmove(buffer_.data(), buffer_.data() + piece_size, static_cast<std::size_t>(pos_));
}

void MessageFilter::end_line_rule()
{
    while (pos_ > line_mark_ && buffer_[pos_ - 1] == ' ')
        --pos_;
    // An empty line after an empty line (or right after the heading) is not put.
    if (pos_ <= line_mark_ && line_mark_ >= 2 && buffer_[line_mark_ - 2] == '\n')
        return;
    put('\n');
    line_mark_ = pos_;
}

void MessageFilter::append()
{
    put(current_);
}

void MessageFilter::append_and_leave()
{
    state_ = FilterState::Normal;
    put(current_);
}

void MessageFilter::append_check_code()
{
    put(current_);
    if (pos_ - code_mark_ == 4 && buffer_[code_mark_ + 1] == 'X' &&
        is_hex_digit(buffer_[code_mark_ + 2]) && is_hex_digit(buffer_[code_mark_ + 3])) {
        pos_ = static_cast<std::int16_t>(pos_ - 4);
        state_ = FilterState::Normal;
    }
}

void MessageFilter::begin_code()
{
    state_ = FilterState::AtCode;
    code_mark_ = pos_;
    put(current_);
}

void MessageFilter::end_line()
{
    end_line_rule();
    state_ = FilterState::Normal;
}

void MessageFilter::ignore()
{
}

void MessageFilter::hold_escape()
{
    state_ = FilterState::Escape;
}

void MessageFilter::enter_sequence()
{
    state_ = FilterState::Sequence;
}

void MessageFilter::leave()
{
    state_ = FilterState::Normal;
}

void MessageFilter::emit_escape()
{
    state_ = FilterState::Normal;
    put(escape);
}

void MessageFilter::emit_escape_and_byte()
{
    state_ = FilterState::Normal;
    put(escape);
    put(current_);
}

void MessageFilter::emit_escape_begin_code()
{
    put(escape);
    begin_code();
}

void MessageFilter::emit_escape_end_line()
{
    put(escape);
    end_line();
}

} // namespace packet_log
