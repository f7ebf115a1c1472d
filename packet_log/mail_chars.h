#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace packet_log {

// The characters of RFC 5322 that addresses, IDs and display names are made of, as
// tables: one lookup a byte.
namespace mail_chars {

// atext: letters, digits and "!#$%&'*+-/=?^_`{|}~".
inline constexpr std::array<bool, 256> atext = [] {
    std::array<bool, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c)
        t[static_cast<std::size_t>(c)] = t[static_cast<std::size_t>(c - 'A' + 'a')] = true;
    for (int c = '0'; c <= '9'; ++c)
        t[static_cast<std::size_t>(c)] = true;
    for (char c : std::string_view("!#$%&'*+-/=?^_`{|}~"))
        t[static_cast<unsigned char>(c)] = true;
    return t;
}();

// An ASCII letter in lower case or a digit, for a letter or digit; 0 for any other byte.
inline constexpr std::array<char, 256> lower_letter_or_digit = [] {
    std::array<char, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c)
        t[static_cast<std::size_t>(c)] = t[static_cast<std::size_t>(c - 'a' + 'A')] = static_cast<char>(c);
    for (int c = '0'; c <= '9'; ++c)
        t[static_cast<std::size_t>(c)] = static_cast<char>(c);
    return t;
}();

// What a byte is in a header field's text: bit 0 for a byte that is not printable
// ASCII (a space is), bit 1 for one that is not atext nor a space.
inline constexpr std::array<std::uint8_t, 256> field_class = [] {
    std::array<std::uint8_t, 256> t{};
    for (std::size_t c = 0; c < 256; ++c) {
        const bool printable = c >= 0x20 && c < 0x7F;
        t[c] = static_cast<std::uint8_t>((printable ? 0 : 1) | (atext[c] || c == ' ' ? 0 : 2));
    }
    return t;
}();

inline bool is_atext(char c)
{
    return atext[static_cast<unsigned char>(c)];
}

} // namespace mail_chars
} // namespace packet_log
