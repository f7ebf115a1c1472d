#pragma once
#include <sys/types.h>

namespace tail_trim {

// The step at which a trim failed; each has its own message.
enum class TrimStep { none, opening, reading, writing };

struct TrimOutcome {
    TrimStep failed_step = TrimStep::none;
    int error_number = 0;       // errno of the failed operation
    off_t old_length = 0;
    off_t new_length = 0;
    // A file refused for not being a regular file: what it is ("a FIFO"); else null.
    const char* not_regular = nullptr;
};

// Cuts the open file back to just after the last line feed among its last 256 bytes.
// The descriptor must be open for reading and writing; it is left open. A file that is
// not a regular file (a FIFO, a device) is refused before anything is read, as an
// opening failure with EINVAL (`not_regular` says what it is), so that nothing can
// block on it or change it.
TrimOutcome trim_tail(int fd);

// Opens the named file (never creating it) and trims it.
TrimOutcome trim_file(const char* path);

} // namespace tail_trim
