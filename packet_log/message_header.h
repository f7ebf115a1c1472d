#pragma once
#include "packet_log/heading_fields.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace packet_log {

// One 128-byte message header record of MESSAGES.DAT.
struct MessageHeader {
    static constexpr std::size_t size = 128;
    static constexpr std::size_t active_flag_offset = 122;
    static constexpr std::uint8_t active_flag = 0xE1;

    std::array<std::uint8_t, size> bytes{};

    bool is_active() const { return bytes[active_flag_offset] == active_flag; }

    // The conference number: the little-endian word at 123-124, read from the low
    // byte alone when the high byte is 0 or a space (as old doors wrote it); 0 to 65535.
    int full_conference() const;

    // The conference whose two-digit log receives the message, 0 to 99. Numbers
    // above 99 go to conference 0.
    int conference() const;

    // The records of the message, header included: the digits of the count field
    // after its leading spaces, up to the first byte that is not one; 0 to 999999.
    int block_count() const;

    HeadingFields heading_fields() const;
};

} // namespace packet_log
