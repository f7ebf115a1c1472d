#include "test_support/trickle_pipe.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testing_support {

TricklePipe::TricklePipe(std::string bytes)
{
    signal(SIGPIPE, SIG_IGN); // a reader that stops early must not end the test
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    writer_ = std::thread([fd = write_fd_, bytes = std::move(bytes)] {
        for (char c : bytes) {
            if (write(fd, &c, 1) != 1)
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
