/*
 * Turns free text into mail addresses and message IDs. An address that is given is kept when it
 * has the right form; otherwise one is made from the name and the caller's domain. A message ID is
 * taken from text or made from a conference and a number, and comes out empty when the text does
 * not fit. The assign functions replace the caller's string, append_made_address adds to it.
 */
#include "packet_log/mail_address.h"

#include "packet_log/mail_chars.h"

#include <charconv>

namespace packet_log {

namespace {

bool is_letter_or_digit(char c)
{
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    return mail_chars::lower_letter_or_digit[static_cast<unsigned char>(c)] != 0;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

using mail_chars::is_atext;

// atext runs joined by single dots, none at either end.
bool is_dot_atom(std::string_view text)
{
    if (text.empty() || text.front() == '.' || text.back() == '.')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            // Reading one further stays inside the text, as its last character is known not to be
            // a dot.
            if (text[i + 1] == '.')
                return false;
        } else if (!is_atext(text[i])) {
            return false;
        }
    }
    return true;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

constexpr std::size_t longest_address = 254;
constexpr std::size_t longest_local_part = 64;
constexpr std::size_t longest_label = 63;

} // namespace

std::string board_domain(std::string_view board_id)
{
    std::string label;
    // Other characters are dropped, not replaced, and a hyphen cannot come first: "-My_Board-"
    // gives "myboard.invalid".
    for (char c : board_id)
        if ((is_letter_or_digit(c) || (c == '-' && !label.empty())) && label.size() < longest_label)
            label += lower(c);
    // Done after the cut to 63 characters, which can itself leave a hyphen at the end.
    while (!label.empty() && label.back() == '-')
        label.pop_back();
    if (label.empty())
        label = "qwk";
    return label + ".invalid";
}

bool is_addr_spec(std::string_view text)
{
    // The index of the last "@" is also the length of the local part, hence its comparison with
    // the limit of 64.
    const std::size_t at = text.rfind('@');
    return at != std::string_view::npos && text.size() <= longest_address && at <= longest_local_part &&
           is_dot_atom(text.substr(0, at)) && is_dot_atom(text.substr(at + 1));
}

void append_made_address(std::string& out, std::string_view name, std::string_view domain)
{
    // The words of letters and digits, in lower case, joined by dots.
    char local[longest_local_part];
    std::size_t size = 0;
    bool dot_wanted = false;
    for (const char c : name) {
        const char kept = mail_chars::lower_letter_or_digit[static_cast<unsigned char>(c)];
        if (kept == 0) {
            // Blanks before the first word ask for no dot, and a run of them asks for one: " John
            // Q. Public" gives "john.q.public".
            dot_wanted = size > 0; // a blank, a dot or anything else parts the words
            continue;
        }
        // A dot goes in only with room for a character after it, so the cut at 64 never leaves one
        // at the end.
        if (dot_wanted && size + 1 < longest_local_part)
            local[size++] = '.';
        dot_wanted = false;
        if (size < longest_local_part)
            local[size++] = kept;
    }
    if (size == 0)
        out += "nobody";
    else
        out.append(local, size);
    out += '@';
    out += domain;
}

std::string made_address(std::string_view name, std::string_view domain)
{
    std::string address;
    append_made_address(address, name, domain);
    return address;
}

void assign_address_for(std::string& out, std::string_view name, std::string_view given_address,
                        std::string_view domain)
{
    // Cleared before the views are read, so none of them may point into `out`.
    out.clear();
    const std::string_view given = trimmed(given_address);
    if (!given.empty() && is_addr_spec(given))
        out = given;
    else
        append_made_address(out, name, domain);
}

std::string address_for(std::string_view name, std::string_view given_address, std::string_view domain)
{
    std::string address;
    assign_address_for(address, name, given_address, domain);
    return address;
}

std::string message_id_from(std::string_view text)
{
    std::string_view id = trimmed(text);
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>')
        id = id.substr(1, id.size() - 2);
    const std::size_t at = id.rfind('@');
    // Without an "@", or with a side that is empty or no dot-atom, the result is an empty string.
    if (at == std::string_view::npos || !is_dot_atom(id.substr(0, at)) || !is_dot_atom(id.substr(at + 1)))
        return {};
    return "<" + std::string(id) + ">";
}

void assign_made_message_id(std::string& out, int conference, std::string_view number, std::string_view domain)
{
    out.clear();
    const std::string_view n = trimmed(number);
    // `out` stays empty here, which tells the caller that no ID could be made.
    if (n.empty() || !is_dot_atom(n))
        return;
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, conference);
    out += '<';
    // Conference 12 and number "345 " give "<12.345@" and then the domain.
    out.append(digits, static_cast<std::size_t>(end - digits));
    out += '.';
    out += n;
    out += '@';
    out += domain;
    out += '>';
}

std::string made_message_id(int conference, std::string_view number, std::string_view domain)
{
    std::string id;
    assign_made_message_id(id, conference, number, domain);
    return id;
}

} // namespace packet_log
