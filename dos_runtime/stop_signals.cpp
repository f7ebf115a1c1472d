#include "dos_runtime/stop_signals.h"

#include <cerrno>
#include <csetjmp>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

namespace dos::stop_signals {

namespace {

constexpr int caught[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t stop_signal = 0;
int settled_signal = -1; // -1 until settle() fixes it
int wake_pipe[2] = {-1, -1};

// Where a wait for a file lock goes back to when a stop comes (the waits happen in
// the main thread only, which is the one that takes the signals).
sigjmp_buf* volatile lock_wait = nullptr;

void on_stop_signal(int sig)
{
    const int saved = errno;
    if (stop_signal == 0)
        stop_signal = sig;
    // Non-blocking: a byte already there wakes the reader as well.
    [[maybe_unused]] const ssize_t w = ::write(wake_pipe[1], "", 1);
    errno = saved;
    if (sigjmp_buf* const jump = lock_wait)
        siglongjmp(*jump, 1); // a restarted flock would wait on
}

sigset_t caught_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : caught)
        sigaddset(&set, sig);
    return set;
}

} // namespace

void catch_with(void (*handler)(int), int flags)
{
    for (int sig : caught) {
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue; // ignored by whoever started the program: it stays so
        struct sigaction action {};
        action.sa_handler = handler;
        action.sa_mask = caught_set(); // one handler at a time, whichever comes first
        action.sa_flags = flags;
        sigaction(sig, &action, nullptr);
    }
}

void catch_them()
{
    if (wake_pipe[0] >= 0 || pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Restarted: only the wait for input needs to end, and it polls the pipe.
    catch_with(on_stop_signal, SA_RESTART);
}

int requested()
{
    return stop_signal;
}

bool wait_for_lock(int fd, int operation)
{
    if (wake_pipe[0] < 0) {
        while (flock(fd, operation) != 0 && errno == EINTR) {
        }
        return true;
    }
    // Free: taken at once, also after a stop (the whole messages read still go).
    for (;;) {
        if (flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno == EWOULDBLOCK)
            break;
        if (errno != EINTR)
            return true; // no locks here: the caller goes on without
    }
    const sigset_t set = caught_set();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &set, &before);
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0) {
        // A stop came while waiting, or just after the lock was had: let go of it
        // either way (this descriptor held no lock before the wait).
        lock_wait = nullptr;
        flock(fd, LOCK_UN);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return false;
    }
    if (stop_signal != 0) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return false;
    }
    lock_wait = &jump;
    pthread_sigmask(SIG_SETMASK, &before, nullptr); // from here a stop jumps back
    while (flock(fd, operation) != 0 && errno == EINTR) {
    }
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    lock_wait = nullptr;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return true;
}

int wake_fd()
{
    return wake_pipe[0];
}

sigset_t block_in_this_thread()
{
    const sigset_t set = caught_set();
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &set, &old);
    return old;
}

void restore_in_this_thread(const sigset_t& mask)
{
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

void end_by(int sig)
{
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(sig, &default_action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig); // not reached: the default action ends the process
}

int settle()
{
    if (settled_signal < 0)
        settled_signal = stop_signal;
    return settled_signal;
}

void end_run_if_requested()
{
    if (const int sig = settle())
        end_by(sig);
}

} // namespace dos::stop_signals
