#include "dos_runtime/text_line_input.h"

#include "dos_runtime/device_info.h"

#include <cerrno>
#include <unistd.h>

namespace dos {

namespace {
constexpr char end_of_file_mark = 0x1A;
}

TextLineInput::TextLineInput(int fd)
    : fd_(fd), buffer_size_(is_character_device(fd) ? device_buffer_size : stream_buffer_size)
{
}

bool TextLineInput::fill()
{
    if (ended_)
        return false;
    for (;;) {
        ssize_t r = ::read(fd_, buffer_, buffer_size_);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            ended_ = true; // a read error counts as the end of input
            return false;
        }
        start_ = 0;
        end_ = static_cast<std::size_t>(r);
        return true;
    }
}

std::size_t TextLineInput::read_line(char* line)
{
    std::size_t length = 0;
    while (length < max_line) {
        if (start_ == end_ && !fill())
            break;
        char c = buffer_[start_++];
        if (c == '\r')
            continue;
        if (c == end_of_file_mark) {
            ended_ = true;
            start_ = end_;
            break;
        }
        line[length++] = c;
        if (c == '\n')
            break;
    }
    line[length] = '\0';
    return length;
}

} // namespace dos
