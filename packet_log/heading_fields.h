#pragma once
#include <array>
#include <cstddef>

namespace packet_log {

// The header fields a message's heading is made of: fixed-width byte strings,
// filled out with spaces on the right. They lie as in the header record from its
// offset 1 on, the password between them included, so that they are taken from
// the record in one copy and looked at as one run of bytes.
struct HeadingFields {
    std::array<char, 7> number{};
    std::array<char, 8> date{};
    std::array<char, 5> time{};
    std::array<char, 25> addressee{};
    std::array<char, 25> sender{};
    std::array<char, 25> subject{};
    std::array<char, 12> password{}; // never part of a heading
    std::array<char, 7> reference{}; // the first 7 bytes of the 8-byte field
};

// Where each field lies among the bytes of HeadingFields.
namespace heading_layout {
inline constexpr std::size_t number = 0;
inline constexpr std::size_t date = 7;
inline constexpr std::size_t time = 15;
inline constexpr std::size_t addressee = 20;
inline constexpr std::size_t sender = 45;
inline constexpr std::size_t subject = 70;
inline constexpr std::size_t reference = 107;
inline constexpr std::size_t size = 114;
} // namespace heading_layout

static_assert(offsetof(HeadingFields, date) == heading_layout::date &&
                  offsetof(HeadingFields, time) == heading_layout::time &&
                  offsetof(HeadingFields, addressee) == heading_layout::addressee &&
                  offsetof(HeadingFields, sender) == heading_layout::sender &&
                  offsetof(HeadingFields, subject) == heading_layout::subject &&
                  offsetof(HeadingFields, reference) == heading_layout::reference &&
                  sizeof(HeadingFields) == heading_layout::size,
              "the fields lie one after another, as in the header record");

} // namespace packet_log
