#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace tail_trim {

// Only the last 256 bytes of a file are ever examined.
inline constexpr std::size_t window_size = 256;

// Where the examined window starts: 256 bytes before the end, or at 0 for a shorter file.
constexpr off_t window_start(off_t file_length)
{
    return file_length >= static_cast<off_t>(window_size) ? file_length - static_cast<off_t>(window_size)
                                                           : 0;
}

// The file's new length: just after the last line feed of the window, or the window's
// start when the window holds none.
off_t cut_point(off_t start, const std::uint8_t* window, std::size_t count);

} // namespace tail_trim
