#include "dos_runtime/out_of_memory.h"

#include <cerrno>
#include <unistd.h>

namespace dos {

void tell_out_of_memory()
{
    // A literal, not strerror: a message about memory must not need any.
    static const char text[] = "Cannot go on: Cannot allocate memory\n";
    ssize_t written;
    do
        written = ::write(STDERR_FILENO, text, sizeof text - 1);
    while (written < 0 && errno == EINTR);
}

} // namespace dos
