#pragma once
// The output file being written, which must not outlive a run that could not finish
// it: a failed write removes it, and so does SIGINT, SIGTERM or SIGHUP, after which
// the program ends by that same signal. The files written before it stay whole.
#include <sys/stat.h>

namespace veldran {

// Catches the three signals, each unless it was ignored when the program started
// (under nohup, or for a background job).
void catch_stop_signals();

// The file open on fd, under that name, is being written from now on. The name must
// stay valid until finished_output(). `status` is the file's, from fstat.
void writing_output(int fd, const char* name, const struct stat& status);

// A terminal the emulated console is drawn on: a stop signal resets its colours and
// leaves its cursor on a new line before the program ends.
void reset_terminal_on_stop(int fd);

// The file is whole (or is about to be closed and checked).
void finished_output();

// Its close failed after all: it is the file being written again, to be removed.
void writing_output_again();

enum class Removal {
    removed, // the name is gone
    emptied, // reached through a link: the file it names is cut to nothing
    none,    // nothing to remove, or not a plain file (a device, a pipe)
};

// Removes the file being written, if there is one, and forgets it.
Removal remove_unfinished_output();

} // namespace veldran
