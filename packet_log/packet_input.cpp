#include "packet_log/packet_input.h"

#include "dos_runtime/device_info.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace packet_log {

PacketInput::PacketInput(int fd)
    : fd_(fd),
      buffer_size_(dos::is_character_device(fd) ? device_buffer_size : stream_buffer_size)
{
    // Binary mode: Linux makes no text translation, so nothing to switch.
}

bool PacketInput::fill()
{
    if (ended_)
        return false;
    for (;;) {
        const ssize_t r = ::read(fd_, buffer_, buffer_size_);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            ended_ = true;
            return false;
        }
        start_ = 0;
        end_ = static_cast<std::size_t>(r);
        return true;
    }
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

bool PacketInput::read_item(std::uint8_t* item, std::size_t size)
{
    return read_raw(item, size) == size;
}

} // namespace packet_log
