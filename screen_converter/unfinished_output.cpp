#include "screen_converter/unfinished_output.h"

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

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Only calls that are safe in a signal handler: the file is removed, the default
// action restored and the signal raised again, which ends the program.
extern "C" void stop_on_signal(int signal_number)
{
    remove_unfinished_output();
    if (terminal_fd >= 0) {
        constexpr char reset[] = "\x1b[0m\r\n";
        [[maybe_unused]] const ssize_t written = write(terminal_fd, reset, sizeof reset - 1);
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
}

} // namespace

void catch_stop_signals()
{
    for (const int signal_number : stop_signals) {
        struct sigaction old {};
        if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = stop_on_signal;
        sigemptyset(&action.sa_mask);
        for (const int other : stop_signals)
            sigaddset(&action.sa_mask, other); // one removal, whichever comes first
        sigaction(signal_number, &action, nullptr);
    }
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
