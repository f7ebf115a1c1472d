/*
 * Builds the table that gives each byte value its class: all 256 entries become Plain first, then
 * the special bytes overwrite theirs, so the fill must stay first.
 */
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

} // namespace packet_log
