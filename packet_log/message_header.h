#pragma once
#include "packet_log/heading_fields.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace packet_log {

// One 128-byte message header record of MESSAGES.DAT, looked at where it lies: in
// the input's buffer, or in a MessageHeader.
class HeaderRecord {
public:
    static constexpr std::size_t size = 128;
    static constexpr std::size_t active_flag_offset = 122;
    static constexpr std::uint8_t active_flag = 0xE1;
    static constexpr std::uint8_t killed_flag = 0xE2; // a message deleted in the packet
    static constexpr std::size_t status_offset = 0;
    static constexpr std::uint8_t vote_status = 'V';

    explicit HeaderRecord(const std::uint8_t* bytes) : bytes_(bytes) {}

    bool is_active() const { return bytes_[active_flag_offset] == active_flag; }

    // A vote or poll record: status byte 'V', one record and no text of its own.
    bool is_vote() const { return bytes_[status_offset] == vote_status; }

    // A killed message keeps its records: with a block count of 1 or more, the
    // message after it starts where its count says.
    bool is_killed() const { return bytes_[active_flag_offset] == killed_flag && block_count() >= 1; }

    // The conference number: the little-endian word at 123-124, read from the low
    // byte alone when the high byte is 0 or a space (as old doors wrote it); 0 to 65535.
    int full_conference() const;

    // The conference whose two-digit log receives the message, 0 to 99. Numbers
    // above 99 go to conference 0.
    int conference() const;

    // The records of the message, header included: the digits of the count field
    // after its leading spaces, up to the first byte that is not one; 0 to 999999.
    int block_count() const;
    // Whether the count field holds a number at all: a digit after its leading spaces.
    bool block_count_readable() const;
    // The count field as it stands.
    const std::uint8_t* block_count_field() const;
    static constexpr std::size_t block_count_width = 6;

    // The heading fields where they lie in the record, from its offset 1 on: number
    // at 1, date at 8, time at 16, addressee at 21, sender at 46, subject at 71,
    // password at 96 and reference at 108, as HeadingFields has them.
    const std::uint8_t* heading_fields() const { return bytes_ + heading_fields_offset; }

private:
    static constexpr std::size_t heading_fields_offset = 1;
    static_assert(heading_fields_offset + heading_layout::size <= 116, "the fields end before the block count");

    const std::uint8_t* bytes_;
};

// A header record kept in a place of its own.
struct MessageHeader {
    static constexpr std::size_t size = HeaderRecord::size;

    std::array<std::uint8_t, size> bytes{};

    HeaderRecord record() const { return HeaderRecord(bytes.data()); }
};

} // namespace packet_log
