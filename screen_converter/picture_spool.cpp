/*
 * Gathers fixed-size records, a row's cells and a colour flag, in a heap buffer and spills it to a
 * temporary file only when it is full, so a picture of up to 1024 rows needs no file. The calls go
 * in one order: the adds, one rewind, then read_row for up to rows() rows. Both phases share the
 * buffer: fill_ counts bytes to write at first and bytes read back later, and a negative fd_ means
 * that nothing was spilled.
 */
#include "screen_converter/picture_spool.h"

#include "dos_runtime/fd_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace veldran {

namespace {

// In the folder, with no name from the start where the system allows it, else named
// only until it is open.
int open_unnamed_file(const char* folder)
{
#ifdef O_TMPFILE
    const int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    std::string name = std::string(folder) + "/veldran-picture-XXXXXX";
    const int named = mkostemp(name.data(), O_CLOEXEC);
    // The open descriptor works on without the name, and closing it frees the space.
    if (named >= 0)
        ::unlink(name.c_str());
    return named;
}

} // namespace

const char* PictureSpool::folder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder == nullptr || *folder == '\0' ? "/tmp" : folder;
}

PictureSpool::PictureSpool() = default;

PictureSpool::~PictureSpool()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int PictureSpool::add(const std::uint8_t* cells, std::size_t rows, bool ice_colours)
{
    if (!buffer_)
        buffer_ = std::make_unique<std::uint8_t[]>(buffer_bytes);
    for (std::size_t row = 0; row < rows; ++row) {
        // Testing for a whole record keeps records unsplit in the buffer: row 1025 causes the
        // first write, of 164864 bytes.
        if (fill_ + record_bytes > buffer_bytes)
            if (const int error = flush())
                return error;
        std::memcpy(buffer_.get() + fill_, cells + row * row_bytes, row_bytes);
        buffer_[fill_ + row_bytes] = ice_colours ? 1 : 0;
        fill_ += record_bytes;
        ++rows_;
    }
    return 0;
}

int PictureSpool::flush()
{
    if (fd_ < 0) {
        fd_ = open_unnamed_file(folder());
        if (fd_ < 0)
            return errno;
    }
    if (const int error = dos::write_all(fd_, buffer_.get(), fill_))
        return error;
    fill_ = 0;
    return 0;
}

int PictureSpool::rewind()
{
    at_ = 0;
    if (fd_ < 0) // every row is still in the buffer
        return 0;
    // The partly filled buffer must follow the rest into the file; flush leaves fill_ at 0, so the
    // first read_row refills from the start.
    if (fill_ > 0)
        if (const int error = flush())
            return error;
    if (::lseek(fd_, 0, SEEK_SET) < 0)
        return errno;
    return 0;
}

int PictureSpool::read_row(std::uint8_t* into, bool& ice_colours)
{
    if (at_ + record_bytes > fill_) {
        if (fd_ < 0)
            return EIO;
        const ssize_t got = dos::read_full(fd_, buffer_.get(), buffer_bytes);
        if (got < 0)
            return errno;
        fill_ = static_cast<std::size_t>(got);
        at_ = 0;
        if (fill_ < record_bytes)
            return EIO;
    }
    std::memcpy(into, buffer_.get() + at_, row_bytes);
    ice_colours = buffer_[at_ + row_bytes] != 0;
    at_ += record_bytes;
    return 0;
}

} // namespace veldran
