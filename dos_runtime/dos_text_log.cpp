#include "dos_runtime/dos_text_log.h"

#include "dos_runtime/fd_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

namespace {
constexpr char end_of_file_mark = 0x1A;

// Places the file position where appended text must go: at the end, or on a final
// end-of-file mark of a regular file so that the first byte written replaces it.
void position_for_append(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        lseek(fd, 0, SEEK_END); // devices and pipes: nothing to place
        return;
    }
    off_t end = st.st_size;
    char last = 0;
    if (end > 0 && pread(fd, &last, 1, end - 1) == 1 && last == end_of_file_mark)
        end -= 1;
    lseek(fd, end, SEEK_SET);
}
} // namespace

DosTextLog::~DosTextLog()
{
    close();
}

int DosTextLog::open_append(const char* path)
{
    close();
    error_ = 0;
    fill_ = 0;
    // Read access is only needed to look for the end-of-file mark; a file that may
    // only be written is still appended to.
    int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    position_for_append(fd);
    fd_ = fd;
    return 0;
}

bool DosTextLog::flush()
{
    if (fd_ < 0)
        return error_ == 0;
    if (error_ != 0)
        return false;
    if (fill_ > 0) {
        int err = write_all(fd_, buffer_, fill_);
        fill_ = 0;
        if (err != 0) {
            error_ = err;
            return false;
        }
    }
    return true;
}

bool DosTextLog::put(char c)
{
    if (fill_ == buffer_size && !flush())
        return false;
    buffer_[fill_++] = c;
    return true;
}

bool DosTextLog::write(const char* text, std::size_t n)
{
    if (fd_ < 0 && error_ == 0)
        error_ = EBADF;
    if (error_ != 0)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == '\n' && !put('\r'))
            return false;
        if (!put(text[i]))
            return false;
    }
    return true;
}

bool DosTextLog::write(const char* text)
{
    return write(text, std::strlen(text));
}

int DosTextLog::close()
{
    if (fd_ < 0)
        return error_;
    flush();
    if (::close(fd_) != 0 && error_ == 0)
        error_ = errno;
    fd_ = -1;
    fill_ = 0;
    return error_;
}

} // namespace dos
