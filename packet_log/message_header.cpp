#include "packet_log/message_header.h"

#include <algorithm>

namespace packet_log {

namespace {
constexpr std::size_t number_offset = 1;
constexpr std::size_t date_offset = 8;
constexpr std::size_t time_offset = 16;
constexpr std::size_t addressee_offset = 21;
constexpr std::size_t sender_offset = 46;
constexpr std::size_t subject_offset = 71;
constexpr std::size_t reference_offset = 108;
constexpr std::size_t block_count_offset = 116;
constexpr std::size_t conference_low_offset = 123;
constexpr std::size_t conference_high_offset = 124;
constexpr std::size_t block_count_width = 6;
constexpr int highest_two_digit_conference = 99;

template <std::size_t N>
void copy_field(const std::array<std::uint8_t, MessageHeader::size>& from, std::size_t offset,
                std::array<char, N>& to)
{
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(offset), N, to.begin());
}
} // namespace

int MessageHeader::full_conference() const
{
    // Old doors wrote one byte and left a space (or a NUL) in the high byte.
    const int high = bytes[conference_high_offset];
    const int low = bytes[conference_low_offset];
    return high == 0x00 || high == 0x20 ? low : high * 256 + low;
}

int MessageHeader::conference() const
{
    const int number = full_conference();
    return number <= highest_two_digit_conference ? number : 0;
}

int MessageHeader::block_count() const
{
    // Some packers right-align the count ("     2"); its leading spaces are skipped.
    std::size_t i = 0;
    while (i < block_count_width && bytes[block_count_offset + i] == ' ')
        ++i;
    int count = 0;
    for (; i < block_count_width; ++i) {
        const std::uint8_t c = bytes[block_count_offset + i];
        if (c < '0' || c > '9')
            break;
        count = count * 10 + (c - '0');
    }
    return count;
}

HeadingFields MessageHeader::heading_fields() const
{
    HeadingFields f;
    copy_field(bytes, number_offset, f.number);
    copy_field(bytes, date_offset, f.date);
    copy_field(bytes, time_offset, f.time);
    copy_field(bytes, addressee_offset, f.addressee);
    copy_field(bytes, sender_offset, f.sender);
    copy_field(bytes, subject_offset, f.subject);
    copy_field(bytes, reference_offset, f.reference);
    return f;
}

} // namespace packet_log
