#pragma once
#include <cstddef>

namespace dos {

// A DOS text file opened for appending, the way every log of the suite is kept:
// - created when missing (an ordinary file, 0666 less the umask), never truncated;
// - every line feed stored as carriage return and line feed;
// - when an existing regular file ends with an end-of-file mark (0x1A), the first
//   byte appended takes the mark's place (if nothing is ever written, it stays);
// - written through an 8192-byte buffer. A write the file refuses is detected when
//   it happens or when the buffer is flushed, including at close, and its error
//   number is kept. After a failure nothing more reaches the file.
class DosTextLog {
public:
    static constexpr std::size_t buffer_size = 8192;

    DosTextLog() = default;
    ~DosTextLog();
    DosTextLog(const DosTextLog&) = delete;
    DosTextLog& operator=(const DosTextLog&) = delete;

    // Opens (or creates) the file. Returns 0, or the error number of the failure.
    int open_append(const char* path);
    bool is_open() const { return fd_ >= 0; }

    // Appends n bytes of text. Returns false when a write failed, now or earlier;
    // error_number() then tells why.
    bool write(const char* text, std::size_t n);
    bool write(const char* text);

    // Hands the buffered bytes to the file. Returns false on failure.
    bool flush();

    // Flushes and closes. Returns 0, or the error number of the first failure that
    // happened to this log (a write, the flush or the close itself).
    int close();

    bool failed() const { return error_ != 0; }
    int error_number() const { return error_; }

private:
    bool put(char c);

    int fd_ = -1;
    int error_ = 0;
    std::size_t fill_ = 0;
    char buffer_[buffer_size];
};

} // namespace dos
