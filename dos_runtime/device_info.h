#pragma once

namespace dos {

// True when the descriptor is a character device (a terminal, /dev/null, ...),
// false for a file, a pipe or a socket, and false when it cannot be examined.
bool is_character_device(int fd);

} // namespace dos
