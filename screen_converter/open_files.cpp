/*
 * Keeps the handles in one global that the argument-less exit function can reach; calling it again
 * closes nothing.
 */
#include "screen_converter/open_files.h"

#include <unistd.h>

namespace veldran {

OpenFiles open_files;

void close_files_at_exit()
{
    if (open_files.input != -1)
        ::close(open_files.input);
    open_files.input = -1;
    if (open_files.output != -1)
        ::close(open_files.output);
    open_files.output = -1;
}

} // namespace veldran
