#include "packet_log/message_header.h"

namespace packet_log {

namespace {
constexpr std::size_t block_count_offset = 116;
constexpr std::size_t conference_low_offset = 123;
constexpr std::size_t conference_high_offset = 124;
constexpr int highest_two_digit_conference = 99;
} // namespace

int HeaderRecord::full_conference() const
{
    // Old doors wrote one byte and left a space (or a NUL) in the high byte.
    const int high = bytes_[conference_high_offset];
    const int low = bytes_[conference_low_offset];
    return high == 0x00 || high == 0x20 ? low : high * 256 + low;
}

int HeaderRecord::conference() const
{
    const int number = full_conference();
    return number <= highest_two_digit_conference ? number : 0;
}

int HeaderRecord::block_count() const
{
    // Some packers right-align the count ("     2"); its leading spaces are skipped.
    std::size_t i = 0;
    while (i < block_count_width && bytes_[block_count_offset + i] == ' ')
        ++i;
    int count = 0;
    for (; i < block_count_width; ++i) {
        const std::uint8_t c = bytes_[block_count_offset + i];
        if (c < '0' || c > '9')
            break;
        count = count * 10 + (c - '0');
    }
    return count;
}

bool HeaderRecord::block_count_readable() const
{
    std::size_t i = 0;
    while (i < block_count_width && bytes_[block_count_offset + i] == ' ')
        ++i;
    return i < block_count_width && bytes_[block_count_offset + i] >= '0' && bytes_[block_count_offset + i] <= '9';
}

const std::uint8_t* HeaderRecord::block_count_field() const
{
    return bytes_ + block_count_offset;
}

} // namespace packet_log
