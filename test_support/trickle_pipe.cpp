#include "test_support/trickle_pipe.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testing_support {

TricklePipe::TricklePipe(std::string bytes, std::size_t piece)
{
    if (piece == 0 || piece > PIPE_BUF)
        throw std::invalid_argument("a piece of a pipe is 1 to PIPE_BUF bytes");
    signal(SIGPIPE, SIG_IGN); // a reader that stops early must not end the test
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    writer_ = std::thread([fd = write_fd_, bytes = std::move(bytes), piece] {
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::size_t n = std::min(piece, bytes.size() - at);
            if (write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n))
                break; // the reader is gone
            int waiting = 1;
            while (ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) {
                pollfd reader_gone{fd, 0, 0};
                if (poll(&reader_gone, 1, 0) > 0 && (reader_gone.revents & POLLERR))
                    break;
                sched_yield();
            }
        }
        close(fd);
    });
}

TricklePipe::~TricklePipe()
{
    close(read_fd_); // a reader that stopped early lets the writer fail and end
    writer_.join();
}

} // namespace testing_support
