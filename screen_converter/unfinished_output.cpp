#include "screen_converter/unfinished_output.h"

#include "dos_runtime/stop_signals.h"

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace veldran {

namespace {

// Read by the signal handler: `active` is set last and cleared first.
struct Unfinished {
    volatile std::sig_atomic_t active = 0;
    int fd = -1;
    const char* name = nullptr;
    dev_t device = 0;
    ino_t inode = 0;
};

Unfinished unfinished;
volatile std::sig_atomic_t terminal_fd = -1;

// Only calls that are safe in a signal handler: the file is removed, then the
// program ends by the same signal.
extern "C" void stop_on_signal(int signal_number)
{
    remove_unfinished_output();
    if (terminal_fd >= 0) {
        constexpr char reset[] = "\x1b[0m\r\n";
        [[maybe_unused]] const ssize_t written = write(terminal_fd, reset, sizeof reset - 1);
    }
    dos::stop_signals::end_by(signal_number);
}

} // namespace

void catch_stop_signals()
{
    dos::stop_signals::catch_with(stop_on_signal, 0);
}

void writing_output(int fd, const char* name, const struct stat& status)
{
    unfinished.active = 0;
    unfinished.name = nullptr;
    if (!S_ISREG(status.st_mode))
        return; // a device or a pipe is nothing to remove
    unfinished.fd = fd;
    unfinished.name = name;
    unfinished.device = status.st_dev;
    unfinished.inode = status.st_ino;
    unfinished.active = 1;
}

void reset_terminal_on_stop(int fd)
{
    terminal_fd = fd;
}

void finished_output()
{
    unfinished.active = 0;
}

void writing_output_again()
{
    if (unfinished.name != nullptr)
        unfinished.active = 1;
}

// The name is removed only while it is the very file written (not a link to it, nor
// another file put in its place since).
Removal remove_unfinished_output()
{
    if (!unfinished.active)
        return Removal::none;
    unfinished.active = 0;
    struct stat named {};
    if (lstat(unfinished.name, &named) == 0 && S_ISREG(named.st_mode) &&
        named.st_dev == unfinished.device && named.st_ino == unfinished.inode &&
        unlink(unfinished.name) == 0)
        return Removal::removed;
    return ftruncate(unfinished.fd, 0) == 0 ? Removal::emptied : Removal::none;
}

} // namespace veldran
