#pragma once
#include <string>
#include <string_view>

namespace packet_log {

// Header fields of a mail message, as RFC 5322 and RFC 2047 have them: text that is
// not ASCII (or that could be taken for an encoded word) written as UTF-8 encoded
// words of at most 75 characters, each holding whole characters, and the field
// folded at spaces into lines of at most 78 characters where its words allow.
// Runs of blanks in the text become one space; blanks at either end go. Every field
// ends with a line feed.

// How a text can stand in a field as it is. Most fields are a few words of plain
// ASCII on one line, and are written at once.
enum class Plainness {
    atoms,     // words of atext parted by single spaces: a display name as it is
    printable, // words of printable ASCII so parted, no "=?" in them: unstructured text as it is
    neither,
};
Plainness plainness(std::string_view text);

// "Name: text" for unstructured text (Subject and the like), from UTF-8.
std::string unstructured_field(std::string_view name, std::string_view text);
void append_unstructured_field(std::string& out, std::string_view name, std::string_view text);

// "Name: display name <address>", or "Name: address" without a name: the name (UTF-8)
// as atoms where it is made of them, else as a quoted string where it is printable
// ASCII, else as encoded words. `address` must be a bare address (local@domain) already.
std::string mailbox_field(std::string_view name, std::string_view display_name, std::string_view address);
void append_mailbox_field(std::string& out, std::string_view name, std::string_view display_name,
                          std::string_view address);

// One field of any kind whose value is a single word that needs no encoding (a
// message ID, a version): "Name: value".
std::string plain_field(std::string_view name, std::string_view value);
void append_plain_field(std::string& out, std::string_view name, std::string_view value);

// The encoded words of UTF-8 text, joined by single spaces (which a reader drops
// between encoded words): Q, or B where that is much
// shorter.
std::string encoded_words(std::string_view text);

} // namespace packet_log
