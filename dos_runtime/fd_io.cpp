/*
 * Repeats write or read until the whole count has moved, so that callers need not handle partial
 * transfers. If write takes 4 of 10 bytes, the next call starts at p + 4 and asks for 6.
 */
#include "dos_runtime/fd_io.h"

#include <cerrno>
#include <unistd.h>

namespace dos {

int write_all(int fd, const void* data, std::size_t n)
{
    std::size_t written = 0;
    return write_all(fd, data, n, written);
}

int write_all(int fd, const void* data, std::size_t n, std::size_t& written)
{
    const char* p = static_cast<const char*>(data);
    written = 0;
    while (written < n) {
        ssize_t w = ::write(fd, p + written, n - written);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Without this return, a write that kept giving 0 would loop forever.
        if (w == 0)
            return ENOSPC;
        written += static_cast<std::size_t>(w);
    }
    return 0;
}

ssize_t read_full(int fd, void* data, std::size_t n)
{
    char* p = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // The input ended: the count so far, possibly 0, is returned.
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

} // namespace dos
