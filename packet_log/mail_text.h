#pragma once
#include <string>
#include <string_view>

namespace packet_log {

// Text for a mail head, in UTF-8 with no control character: blanks and control
// bytes as spaces, blanks at either end cut.

// A header record's field or a line of filtered text: code page 437, each byte as the
// glyph a UTF-8 log shows for it (NUL and TAB as spaces).
std::string head_text_from_cp437(std::string_view bytes);
void assign_head_text_from_cp437(std::string& out, std::string_view bytes);

// A side member's value: UTF-8 when it is valid UTF-8, else code page 437.
std::string head_text_from_side_file(std::string_view bytes);
void assign_head_text_from_side_file(std::string& out, std::string_view bytes);

} // namespace packet_log
