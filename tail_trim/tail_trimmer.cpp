/*
 * Shortens a file in place by examining only its tail. trim_file opens the path, and trim_tail
 * works on the descriptor: it checks the kind of file, seeks, reads the window, finds the cut and
 * sets the length. The length is set last, so a failure at an earlier step leaves the content as
 * it was.
 */
#include "tail_trim/tail_trimmer.h"

#include "dos_runtime/fd_io.h"
#include "tail_trim/trim_window.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tail_trim {

namespace {
TrimOutcome failure(TrimStep step, int error, off_t length = 0)
{
    TrimOutcome outcome;
    outcome.failed_step = step;
    outcome.error_number = error;
    outcome.old_length = outcome.new_length = length;
    return outcome;
}

// Expects regular files and directories to be ruled out already. The literals outlive the call, so
// TrimOutcome can keep the pointer.
const char* kind_of_file(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "another kind of file";
}
} // namespace

TrimOutcome trim_tail(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return failure(TrimStep::opening, errno);
    if (S_ISDIR(st.st_mode))
        return failure(TrimStep::opening, EISDIR);
    if (!S_ISREG(st.st_mode)) {
        TrimOutcome refused = failure(TrimStep::opening, EINVAL);
        refused.not_regular = kind_of_file(st.st_mode);
        return refused;
    }

    const off_t length = st.st_size;
    const off_t start = window_start(length);
    // A shorter file is read from where opening left the position: its start.
    if (start > 0 && lseek(fd, start, SEEK_SET) < 0)
        return failure(TrimStep::reading, errno, length);

    // window_start leaves at most 256 bytes to read: length 600 gives start 344 and wanted 256,
    // length 100 gives 0 and 100.
    std::uint8_t window[window_size];
    const std::size_t wanted = static_cast<std::size_t>(length - start);
    ssize_t got = dos::read_full(fd, window, wanted);
    if (got < 0)
        return failure(TrimStep::reading, errno, length);

    const off_t cut = cut_point(start, window, static_cast<std::size_t>(got));
    // A file already ending in a line feed has cut equal to length and is not truncated.
    if (cut != length && ftruncate(fd, cut) != 0)
        return failure(TrimStep::writing, errno, length);

    TrimOutcome outcome;
    outcome.old_length = length;
    outcome.new_length = cut;
    return outcome;
}

TrimOutcome trim_file(const char* path)
{
    // O_NONBLOCK and O_NOCTTY: opening a FIFO or a terminal by mistake must neither hang
    // nor take the terminal over; such files are then refused by trim_tail.
    int fd = open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failure(TrimStep::opening, errno);
    TrimOutcome outcome = trim_tail(fd);
    // The outcome already holds its errno, so close cannot overwrite it.
    close(fd);
    return outcome;
}

} // namespace tail_trim
