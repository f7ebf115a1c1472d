#pragma once
#include <csignal>

namespace dos {

// The signals that stop a log converter between messages: an interrupt from the
// terminal, a termination request and a hang-up. Each one that was not ignored when
// the program started (as under nohup, or for a background job) is caught; a caught
// one ends every wait for input at once, so that the program can write the messages
// it has read whole, leave out the one being read, and then end by that signal.
namespace stop_signals {

// Installs the handlers. Called once, before the input is read.
void catch_them();

// The signal that asked the run to stop, or 0.
int requested();

// Takes a file lock (flock's `operation`), waiting while another holds it; false,
// without the lock, when another holds it and a stop was requested before or during
// the wait. Called from
// the main thread only (the one that takes the signals). Without the handlers of
// catch_them, an ordinary wait.
bool wait_for_lock(int fd, int operation);

// A descriptor that becomes readable once a stop is requested, to be polled beside
// an input that may block; -1 before catch_them.
int wake_fd();

// Blocks the signals in the calling thread and returns the mask it had, for a
// thread that must never take them (it inherits the mask from its creator).
sigset_t block_in_this_thread();
void restore_in_this_thread(const sigset_t& mask);

// The stop the run acts on, fixed by the first call: the signal requested by then,
// or 0 (a signal that comes later is too late, and the run ends as usual). A run
// that tells of its stop asks this first, so that it ends by the signal it told of.
int settle();

// When a stop was requested (as settle() fixes it): the signal's default action is
// restored and the signal raised again, so that whoever started the program sees it
// end by it. Returns only when no stop was requested.
void end_run_if_requested();

// For a program that acts on a stop in the handler itself: installs `handler` for
// each of the three signals not ignored at start, the three blocked while it runs
// (`flags` as for sigaction).
void catch_with(void (*handler)(int), int flags);

// Restores the signal's default action, unblocks it and raises it again: the
// process ends by it. Safe in a signal handler.
void end_by(int sig);

} // namespace stop_signals

} // namespace dos
