/*
 * Asks fstat for the descriptor's file type; a failed call counts as no device.
 */
#include "dos_runtime/device_info.h"

#include <sys/stat.h>

namespace dos {

bool is_character_device(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    return S_ISCHR(st.st_mode);
}

} // namespace dos
