#pragma once
#include <array>
#include <cstdint>

namespace packet_log {

// What the message text filter sees of a byte.
enum class CharClass : std::uint8_t {
    Plain = 0,   // every byte not listed below
    Bracket = 1, // '['
    Param = 2,   // '0'-'9', ';'
    At = 3,      // '@'
    LineEnd = 4, // line feed, and 0xE3 (the QWK line end)
    Cr = 5,      // carriage return
    Nul = 6,     // 0x00
    Esc = 7,     // escape
};
inline constexpr int char_class_count = 8;

enum class FilterState : std::uint8_t {
    Normal = 0,
    AtCode = 1,   // after an '@' that may open an @X code
    Escape = 2,   // an ESC is held back until the next byte tells what it is
    Sequence = 3, // inside ESC '[' ... up to its final byte
};
inline constexpr int filter_state_count = 4;

// The filter's actions; `undefined` marks a table entry nobody filled in.
enum class FilterAction : std::uint8_t {
    undefined = 0,
    append,
    append_and_leave,
    append_check_code,
    begin_code,
    end_line,
    ignore,
    hold_escape,
    enter_sequence,
    leave,
    emit_escape,
    emit_escape_and_byte,
    emit_escape_begin_code,
    emit_escape_end_line,
};
inline constexpr int filter_action_count = 14; // undefined included

using CharClassTable = std::array<CharClass, 256>;

// The class of every byte value.
constexpr CharClassTable build_char_class_table()
{
    CharClassTable table{};
    table.fill(CharClass::Plain);
    table['['] = CharClass::Bracket;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = CharClass::Param;
    table[';'] = CharClass::Param;
    table['@'] = CharClass::At;
    table[0x0A] = CharClass::LineEnd;
    table[0xE3] = CharClass::LineEnd;
    table[0x0D] = CharClass::Cr;
    table[0x00] = CharClass::Nul;
    table[0x1B] = CharClass::Esc;
    return table;
}
inline constexpr CharClassTable char_class_table = build_char_class_table();

using FilterActionTable = std::array<FilterAction, filter_state_count * char_class_count>;

// The action for each state and class, indexed by state * 8 + class.
constexpr FilterActionTable make_filter_action_table()
{
    using A = FilterAction;
    // clang-format off
    return {
    //  Plain                    Bracket               Param                    At                         LineEnd                  Cr              Nul        Esc
        A::append,               A::append,            A::append,               A::begin_code,             A::end_line,             A::ignore,      A::ignore, A::hold_escape, // Normal
        A::append_check_code,    A::append_check_code, A::append_check_code,    A::append_and_leave,       A::end_line,             A::ignore,      A::ignore, A::hold_escape, // AtCode
        A::emit_escape_and_byte, A::enter_sequence,    A::emit_escape_and_byte, A::emit_escape_begin_code, A::emit_escape_end_line, A::emit_escape, A::ignore, A::append,      // Escape
        A::leave,                A::leave,             A::ignore,               A::leave,                  A::end_line,             A::leave,       A::ignore, A::leave,       // Sequence
    };
    // clang-format on
}
inline constexpr FilterActionTable filter_action_table = make_filter_action_table();

constexpr bool every_entry_defined(const FilterActionTable& table)
{
    for (FilterAction action : table)
        if (action == FilterAction::undefined || static_cast<int>(action) >= filter_action_count)
            return false;
    return true;
}
static_assert(every_entry_defined(filter_action_table), "every state and class needs an action");

constexpr FilterAction action_for(FilterState state, CharClass cls)
{
    return filter_action_table[static_cast<int>(state) * char_class_count + static_cast<int>(cls)];
}

} // namespace packet_log
