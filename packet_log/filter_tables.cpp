#include "packet_log/filter_tables.h"

namespace packet_log {

CharClassTable build_char_class_table()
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

namespace {
using A = FilterAction;
} // namespace

// clang-format off
const std::array<FilterAction, filter_state_count * char_class_count> filter_action_table = {
//  Plain                    Bracket               Param                    At                         LineEnd                  Cr              Nul        Esc
    A::append,               A::append,            A::append,               A::begin_code,             A::end_line,             A::ignore,      A::ignore, A::hold_escape, // Normal
    A::append_check_code,    A::append_check_code, A::append_check_code,    A::append_and_leave,       A::end_line,             A::ignore,      A::ignore, A::hold_escape, // AtCode
    A::emit_escape_and_byte, A::enter_sequence,    A::emit_escape_and_byte, A::emit_escape_begin_code, A::emit_escape_end_line, A::emit_escape, A::ignore, A::append,      // Escape
    A::leave,                A::leave,             A::ignore,               A::leave,                  A::end_line,             A::leave,       A::ignore, A::leave,       // Sequence
};
// clang-format on

} // namespace packet_log
