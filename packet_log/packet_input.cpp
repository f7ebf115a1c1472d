/*
 * Serves single bytes, copied blocks and in-place pieces from one buffer, whose unread part runs
 * from start_ up to end_. Each read drains that part before fill() overwrites the buffer from its
 * beginning, which keeps the input order and ends the life of pieces handed out earlier.
 */
#include "packet_log/packet_input.h"

#include <algorithm>

namespace packet_log {

bool PacketInput::fill()
{
    // Once the source has returned 0 it is not asked again.
    if (ended_)
        return false;
    const std::size_t got = source_.read(buffer_, sizeof buffer_);
    if (got == 0) {
        ended_ = true;
        return false;
    }
    start_ = 0;
    end_ = got;
    taken_ += got;
    return true;
}

int PacketInput::get_byte()
{
    if (start_ == end_ && !fill())
        return -1;
    return buffer_[start_++];
}

std::size_t PacketInput::read_raw(std::uint8_t* into, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        if (start_ == end_ && !fill())
            break;
        const std::size_t take = std::min(n - got, end_ - start_);
        std::copy_n(buffer_ + start_, take, into + got);
        start_ += take;
        got += take;
    }
    return got;
}

std::size_t PacketInput::take_in_place(std::size_t n, const std::uint8_t*& bytes)
{
    if (start_ == end_ && !fill())
        return 0;
    const std::size_t take = std::min(n, end_ - start_);
    bytes = buffer_ + start_;
    start_ += take;
    return take;
}

bool PacketInput::read_item(std::uint8_t* item, std::size_t size)
{
    // The bytes of an item cut short are used up all the same.
    return read_raw(item, size) == size;
}

} // namespace packet_log
