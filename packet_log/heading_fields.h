#pragma once
#include <array>

namespace packet_log {

// The header fields a message's heading is made of: fixed-width byte strings,
// filled out with spaces on the right.
struct HeadingFields {
    std::array<char, 7> number{};
    std::array<char, 8> date{};
    std::array<char, 5> time{};
    std::array<char, 25> addressee{};
    std::array<char, 25> sender{};
    std::array<char, 25> subject{};
    std::array<char, 7> reference{}; // the first 7 bytes of the 8-byte field
};

} // namespace packet_log
