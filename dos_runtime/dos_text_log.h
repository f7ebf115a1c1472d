#pragma once
#include "dos_runtime/background_writes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

namespace dos {

// A DOS text file opened for appending, the way every log of the suite is kept:
// - created when missing (an ordinary file, 0666 less the umask), never truncated;
// - every line feed stored as carriage return and line feed;
// - when an existing regular file ends with an end-of-file mark (0x1A), the first
//   byte appended takes the mark's place (if nothing is ever written, it stays);
// - written through a buffer of fixed size (buffer_size, or less: set_buffer_size),
//   allocated at that size when the log is opened. A write the file refuses is
//   detected when it happens or when the buffer is flushed, including at close, and
//   its error number is kept. After a failure nothing more reaches the file.
// - What a refused write put into the file is taken back: the file is cut to where
//   the refused piece began (to where its message began, for a message that holds
//   the file), only while it still ends with this log's bytes, checked under the
//   exclusive lock. So the file ends between two messages, as it did before them.
//   A write cut short is continued only under the exclusive lock, so that no other
//   run's text comes between its two parts.
// - A regular file is written in the background (dos_runtime/background_writes.h):
//   the text handed over goes to the file while the next is gathered in a second
//   buffer, and a failure shows at the next hand-over, flush or close.
//
// Several runs may append to one log at the same time (also through two names of
// one file): every write goes at the file's end as it is then, a mark is removed
// by one run only and only while it is still the file's last byte, and the text
// written between begin_message and end_message reaches the file with no other
// run's text inside it.
class DosTextLog {
public:
    // Large enough that the system calls of a plain copy cost little beside it.
    static constexpr std::size_t buffer_size = 262144;
    static constexpr std::size_t smallest_buffer_size = 256;

    DosTextLog() = default;
    ~DosTextLog();
    DosTextLog(const DosTextLog&) = delete;
    DosTextLog& operator=(const DosTextLog&) = delete;

    // Opens (or creates) the file. Returns 0, or the error number of the failure:
    // error_log_is_input (dos_runtime/error_text.h) when the file is the regular
    // file on standard input, which is then left as it is; ENOMEM when its buffers
    // cannot be had, the file then not opened.
    int open_append(const char* path);
    bool is_open() const { return fd_ >= 0; }

    // Allocates the buffers for the size set, ahead of the open; false when memory is
    // refused.
    bool prepare_buffers() { return allocate_buffers(); }

    // Text is handed to the file when this much is buffered: buffer_size unless set
    // lower (a run that keeps many logs open gives each a smaller share, so that
    // memory stays small). Never below what is buffered already. On an open log the
    // buffers are allocated again at once; when that is refused the size stays.
    void set_buffer_size(std::size_t n);
    std::size_t current_buffer_size() const { return capacity_; }

    // UTF-8 text with LF line ends in place of code page 437 with CR LF: every byte
    // is written as its code page 437 glyph, except LF and TAB, which stay as they
    // are. Kept across opens.
    void set_utf8(bool on) { utf8_ = on; }

    // A mailbox rather than a DOS log: text written as in UTF-8 mode, and a final
    // 0x1A is a byte like any other (never replaced). Kept across opens.
    void set_mailbox(bool on) { mailbox_ = on; }

    // Appends n bytes exactly as they are, in either mode (text already in UTF-8 or
    // ASCII with LF line ends). Returns as write does.
    bool write_as_is(const char* text, std::size_t n);

    // Everything written between the two reaches the file as one piece. A message
    // that outgrows the buffer holds the file's lock until it ends. end_message
    // returns false when a write failed, now or earlier.
    void begin_message()
    {
        if (in_message_)
            end_message();
        in_message_ = true;
        message_start_ = fill_;
    }
    bool end_message()
    {
        if (in_message_) {
            in_message_ = false;
            if (holding_lock_)
                release_message();
        }
        return error_ == 0 && !background_write_failed();
    }

    // Gives up the open message: none of it reaches the file. What a message that
    // outgrew the buffer already wrote is taken back (the file is cut to where the
    // message began, under its exclusive lock and only while the file still ends
    // with this log's bytes).
    void abandon_message();

    // Appends n bytes of text. Returns false when a write failed, now or earlier;
    // error_number() then tells why.
    bool write(const char* text, std::size_t n);
    bool write(const char* text);
    // Appends n bytes of text that hold no line feed, then a line end: the same as
    // writing the text with a line feed after it.
    bool write_line(const char* text, std::size_t n)
    {
        if (fits_as_dos_line(n)) {
            put_dos_line(text, n);
            return true;
        }
        return write(text, n) && write("\n", 1);
    }
    // The same as begin_message, write_line and end_message.
    bool write_line_message(const char* text, std::size_t n)
    {
        // Outside a message, a line that fits is a message already: nothing reaches
        // the file before it is in, and it holds nothing back.
        if (!in_message_ && fits_as_dos_line(n)) {
            put_dos_line(text, n);
            return !background_write_failed();
        }
        begin_message();
        write_line(text, n);
        return end_message();
    }

    // Hands the buffered bytes to the file and waits until they are in. Returns
    // false on failure.
    bool flush();

    // Returns once the text handed over so far is in the file; false when a write
    // failed, now or earlier.
    bool wait_for_writes();

    // Flushes and closes. Returns 0, or the error number of the first failure that
    // happened to this log (a write, the flush or the close itself).
    int close();

    bool failed() const { return error_ != 0; }
    int error_number() const { return error_; }

    // The open file's device and inode, from its descriptor (two names of one file
    // are one log file).
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }

private:
    // A write that failed in the background, looked at without waiting for the one
    // in progress: its failure becomes the log's.
    bool background_write_failed()
    {
        if (!pending_.done.load(std::memory_order_acquire) || pending_.error == 0)
            return false;
        adopt_background_failure();
        return true;
    }
    void adopt_background_failure();
    bool allocate_buffers();
    // While a line and its CR LF fit, nothing reaches the file before they are in.
    bool fits_as_dos_line(std::size_t n) const
    {
        return fd_ >= 0 && error_ == 0 && !utf8_ && !mailbox_ && capacity_ - fill_ >= n + 2;
    }
    void put_dos_line(const char* text, std::size_t n)
    {
        const std::size_t fill = fill_; // a local: the stores below may not change it
        std::memcpy(buffer_ + fill, text, n);
        buffer_[fill + n] = '\r';
        buffer_[fill + n + 1] = '\n';
        fill_ = fill + n + 2;
    }
    bool put(char c);
    bool put_bytes(const char* bytes, std::size_t n); // kept together in one hand-over
    bool put_span(const char* text, std::size_t n);   // may be split between hand-overs
    bool write_dos(const char* text, std::size_t n);
    bool write_utf8(const char* text, std::size_t n);
    bool make_room(std::size_t n);
    // In the background unless `now` (or the file is a device, or a message holds it).
    bool hand_over(std::size_t n, bool now = false);
    void hold_for_message();
    void release_message();
    static void write_in_background(BackgroundWrite& write);
    bool is_standard_input(const struct stat& log);

    int fd_ = -1;
    int error_ = 0;
    std::size_t fill_ = 0;
    std::size_t capacity_ = buffer_size; // fill_ never exceeds it
    bool utf8_ = false;
    bool mailbox_ = false;
    bool shared_file_ = false;      // a regular file: other runs may append to it
    bool in_message_ = false;
    std::size_t message_start_ = 0; // where the open message begins in the buffer
    bool holding_lock_ = false;     // an outgrown message holds the exclusive lock
    // While it does: where in the file the message began (-1 until its first piece
    // went), and where the file ends after this log's last piece.
    off_t held_start_ = -1;
    off_t held_end_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool mark_unchecked_ = false;   // the file may end in a mark: looked at on the first hand-over
    off_t mark_removed_at_ = -1;    // where that mark was removed: it goes back if all after it does
    off_t size_at_open_ = 0;
    bool input_known_ = false; // what is on standard input, looked at on the first open
    bool input_is_file_ = false;
    dev_t input_device_ = 0;
    ino_t input_inode_ = 0;
    // What the background writer needs beside the bytes, fixed when it is posted.
    struct LogWrite : BackgroundWrite {
        int lock_operation = 0;
        off_t mark_at = -1; // the final mark to remove first, -1 for none
        off_t mark_removed_at = -1; // where the log's mark was removed, by this write or before
    };
    LogWrite pending_;   // the one write in the background, if any
    // Two buffers of capacity_ bytes, one after the other, allocated at that size.
    char* storage_ = nullptr;
    std::size_t storage_capacity_ = 0; // the capacity storage_ was allocated for
    char* buffer_ = nullptr; // the buffer being filled: storage_, or the one after it
};

} // namespace dos
