/*
 * Holds bytes in a temporary file reachable only through its descriptor, so closing that
 * descriptor frees it. create() has to succeed before anything else is called. append() writes at
 * the descriptor's own offset, while write_at() and read_at() pass their position with each call
 * and leave that offset alone. read() adds a position of its own on top of read_at(), and failures
 * of either kind of read end up in failure_.
 */
#include "packet_log/spool_file.h"

#include "dos_runtime/fd_io.h"
#include "dos_runtime/log_messages.h"
#include "dos_runtime/stop_signals.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace packet_log {

namespace {

std::string temporary_folder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

} // namespace

SpoolFile::~SpoolFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int SpoolFile::create()
{
    const std::string folder = temporary_folder();
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0)
        return 0;
    // A file system without nameless files: a named one, its name taken away at once.
    std::string name = folder + "/morbit-XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs a string it may change; the unlink
    // below needs that final name.
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0)
        return errno;
    ::unlink(name.c_str());
    return 0;
}

int SpoolFile::append(const void* bytes, std::size_t n)
{
    std::size_t written = 0;
    const int err = dos::write_all(fd_, bytes, n, written);
    // Counted before the error is returned, so size_ takes in whatever part write_all reports as
    // written.
    size_ += written;
    return err;
}

int SpoolFile::resize(std::uint64_t size)
{
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        return errno;
    size_ = size;
    return 0;
}

int SpoolFile::write_at(std::uint64_t position, const void* bytes, std::size_t n)
{
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    while (n > 0) {
        const ssize_t r = ::pwrite(fd_, from, n, static_cast<off_t>(position));
        if (r < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno and would repeat forever, so it becomes EIO.
        if (r <= 0)
            return r < 0 ? errno : EIO;
        // After a short write of 10 bytes out of 16, the next turn writes the last 6, 10 bytes
        // further on.
        from += r;
        position += static_cast<std::uint64_t>(r);
        n -= static_cast<std::size_t>(r);
    }
    return 0;
}

std::size_t SpoolFile::read_at(std::uint64_t position, std::uint8_t* into, std::size_t n)
{
    for (;;) {
        const ssize_t r = ::pread(fd_, into, n, static_cast<off_t>(position));
        if (r >= 0) {
            bytes_read_ += static_cast<std::uint64_t>(r);
            return static_cast<std::size_t>(r);
        }
        if (errno != EINTR) {
            // The first failure is the one kept; a later one does not replace it.
            if (failure_.empty())
                failure_ = dos::input_read_failure_message(errno);
            return 0;
        }
    }
}

std::size_t SpoolFile::read(std::uint8_t* into, std::size_t n)
{
    if (!failure_.empty() || stopped_)
        return 0;
    // Looked at here and not in read_at(), so look-ups by position go on after a stop signal.
    if (dos::stop_signals::requested() != 0) {
        stopped_ = true;
        return 0;
    }
    const std::size_t got = read_at(read_position_, into, n);
    read_position_ += got;
    // A read error has already filled failure_ by now and wins over the carried one.
    if (got == 0 && failure_.empty())
        failure_ = carried_failure_;
    return got;
}

} // namespace packet_log
