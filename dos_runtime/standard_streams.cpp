#include "dos_runtime/standard_streams.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace dos {

void guard_standard_streams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) != fd)
            break;
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit reached makes the write fail with EFBIG, reported like any
    // other failed write, instead of killing the program with its text unwritten.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace dos
