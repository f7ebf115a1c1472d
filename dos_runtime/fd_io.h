#pragma once
#include <cstddef>
#include <sys/types.h>

namespace dos {

// Writes all n bytes, retrying after interrupts and partial writes. Returns 0, or
// the error number of the failure; a write that makes no progress counts as ENOSPC,
// as DOS reported a short write.
int write_all(int fd, const void* data, std::size_t n);

// The same, telling in `written` how many bytes the file took, also on a failure.
int write_all(int fd, const void* data, std::size_t n, std::size_t& written);

// Reads up to n bytes, retrying after interrupts and short reads until n bytes came
// or the input ended. Returns the count, or -1 with errno set when a read failed,
// even after some bytes came: a failed read is never taken for the input's end.
ssize_t read_full(int fd, void* data, std::size_t n);

} // namespace dos
