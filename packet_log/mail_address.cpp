#include "packet_log/mail_address.h"

namespace packet_log {

namespace {

bool is_letter_or_digit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_atext(char c)
{
    return is_letter_or_digit(c) || std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// atext runs joined by single dots, none at either end.
bool is_dot_atom(std::string_view text)
{
    if (text.empty() || text.front() == '.' || text.back() == '.')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.') {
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
    for (char c : board_id)
        if ((is_letter_or_digit(c) || (c == '-' && !label.empty())) && label.size() < longest_label)
            label += lower(c);
    while (!label.empty() && label.back() == '-')
        label.pop_back();
    if (label.empty())
        label = "qwk";
    return label + ".invalid";
}

bool is_addr_spec(std::string_view text)
{
    const std::size_t at = text.rfind('@');
    return at != std::string_view::npos && text.size() <= longest_address && at <= longest_local_part &&
           is_dot_atom(text.substr(0, at)) && is_dot_atom(text.substr(at + 1));
}

std::string made_address(std::string_view name, std::string_view domain)
{
    std::string local;
    bool dot_wanted = false;
    for (char c : name) {
        if (is_letter_or_digit(c)) {
            if (dot_wanted && !local.empty() && local.size() + 1 < longest_local_part)
                local += '.';
            dot_wanted = false;
            if (local.size() < longest_local_part)
                local += lower(c);
        } else {
            dot_wanted = true; // a blank, a dot or anything else parts the words
        }
    }
    if (local.empty())
        local = "nobody";
    return local + "@" + std::string(domain);
}

std::string address_for(std::string_view name, std::string_view given_address, std::string_view domain)
{
    const std::string_view given = trimmed(given_address);
    if (is_addr_spec(given))
        return std::string(given);
    return made_address(name, domain);
}

std::string message_id_from(std::string_view text)
{
    std::string_view id = trimmed(text);
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>')
        id = id.substr(1, id.size() - 2);
    const std::size_t at = id.rfind('@');
    if (at == std::string_view::npos || !is_dot_atom(id.substr(0, at)) || !is_dot_atom(id.substr(at + 1)))
        return {};
    return "<" + std::string(id) + ">";
}

std::string made_message_id(int conference, std::string_view number, std::string_view domain)
{
    const std::string_view n = trimmed(number);
    if (n.empty() || !is_dot_atom(n))
        return {};
    return "<" + std::to_string(conference) + "." + std::string(n) + "@" + std::string(domain) + ">";
}

} // namespace packet_log
