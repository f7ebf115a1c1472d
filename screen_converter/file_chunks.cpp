/*
 * Copies each chunk in behind the last and records where it ends, so one write_all call can send
 * them all together.
 */
#include "screen_converter/file_chunks.h"

#include "dos_runtime/fd_io.h"

#include <cstring>

namespace veldran {

void FileChunks::add(const std::uint8_t* bytes, std::size_t count)
{
    std::memcpy(bytes_.data() + fill_, bytes, count);
    fill_ += count;
    ends_[chunks_++] = fill_;
}

int FileChunks::write_bytes(int fd, std::size_t& written) const
{
    return dos::write_all(fd, bytes_.data(), fill_, written);
}

} // namespace veldran
