#pragma once
#include "dos_runtime/background_writes.h"
#include "dos_runtime/refused_logs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace dos {

// A DOS text file opened for appending, the way every log of the suite is kept:
// - created when missing (an ordinary file, 0666 less the umask), never truncated;
// - every line feed stored as carriage return and line feed;
// - when an existing regular file ends with an end-of-file mark (0x1A), the first
//   byte appended takes the mark's place (if nothing is ever written, it stays; a
//   file that may only be written cannot show its mark, which then stays too);
// - written through a buffer of fixed size (buffer_size, or less: set_buffer_size),
//   allocated at that size when the log is opened, or smaller when memory for that
//   size is refused. A write the file refuses is detected when it happens or when
//   the buffer is flushed, including at close, and its error number is kept. After
//   a failure nothing more reaches the file.
// - Every piece goes to a regular file under the file's exclusive lock: its size is
//   taken, the piece written, and when the write is refused, what reached the file
//   is cut back to the end of the last whole message in it (to where the message
//   began, for a message that holds the file), only while the file's size is still
//   what it was plus what this write put in. So the file ends after a whole message,
//   and another run's text is never cut. A final mark is removed only where it could
//   be written again, and goes back when the cut leaves none of this run's text.
// - A file whose write was refused takes no more text in the run, also when it is
//   opened again or is open under another name too, when the log is given the run's
//   RefusedLogs: the messages it did not take are counted there.
// - A stop signal (dos_runtime/stop_signals.h) that comes while the log waits for
//   another run's lock ends the wait: the log then takes no more text, and the run
//   ends as for a stop between messages.
// - A FIFO is opened for writing only, never read: with no reader, the open fails
//   (ENXIO) rather than waiting for one.
// - A regular file is written in the background (dos_runtime/background_writes.h):
//   the text handed over goes to the file while the next is gathered in a second
//   buffer, and a failure shows at the next hand-over, flush or close.
//
// Several runs may append to one log at the same time (also through two names of
// one file): every write goes at the file's end as it is then, a mark is removed
// by one run only and only while it is still the file's last byte, and the text
// written between begin_message and end_message reaches the file with no other
// run's text inside it. A writer that takes no lock is outside this: its text is
// never cut, but it may land inside a message that holds the file.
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
    // file on standard input, which is then left as it is; ENXIO for a FIFO that no
    // one reads; ENOMEM when not even the smallest buffers can be had, the file then
    // not opened. A file among the refused logs opens, but takes nothing.
    int open_append(const char* path);

    // The run's refused logs, which this log joins when a write is refused and
    // consults when it opens a file; none (the default): a refused file takes no
    // more text only while it stays open.
    void set_refusals(RefusedLogs* refusals) { refusals_ = refusals; }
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
            if (error_ != 0) {
                count_not_written(1, false);
            } else {
                mark_message_end();
                ending_message_ = fill_ > 0; // (at 0 it is not among a refusal's count)
            }
            if (holding_lock_)
                release_message();
        }
        const bool written = error_ == 0 && !background_write_failed();
        ending_message_ = false;
        return written;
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
            mark_message_end();
            ending_message_ = true;
            const bool written = !background_write_failed();
            ending_message_ = false;
            return written;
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
    bool allocate_buffers_or_smaller();
    // Where a message ends in the buffer being filled: after fill_ bytes. (At 0 it
    // ended with the piece before, whose end is a boundary anyway.)
    void mark_message_end() { ends_[fill_ >> 6] |= std::uint64_t{1} << (fill_ & 63); }
    std::uint64_t* ends_of(const char* buffer) const
    {
        return buffer == storage_ ? end_bits_ : end_bits_ + end_words_;
    }
    void clear_ends(std::uint64_t* ends) const { std::memset(ends, 0, end_words_ * sizeof *ends); }
    // `taken` when the messages were taken in (end_message returned true for them)
    // before they were refused or given up.
    void count_not_written(std::uint64_t messages, bool taken)
    {
        if (refused_ != nullptr) {
            refused_->not_written += messages;
            if (taken)
                refused_->taken_then_lost += messages;
        }
    }
    // A refused piece (error 0: one given up for a stop) and the text buffered after it.
    void refuse(int error, const std::uint64_t* piece_ends, std::size_t kept, std::size_t piece_size);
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
    struct LogWrite;
    void fill_in(LogWrite& job, std::size_t n, bool lock);
    void take_result(const LogWrite& job);
    static void write_piece(BackgroundWrite& write);
    bool is_standard_input(const struct stat& log);

    int fd_ = -1;
    int error_ = 0;
    std::size_t fill_ = 0;
    std::size_t capacity_ = buffer_size; // fill_ never exceeds it
    bool utf8_ = false;
    bool mailbox_ = false;
    bool shared_file_ = false;      // a regular file: other runs may append to it
    bool fifo_ = false;             // a FIFO: written without blocking, a stop ends a wait
    bool discarding_ = false;       // a refused file opened again, or a stop ended a lock wait
    bool in_message_ = false;
    // From the mark of a message's end until end_message (or write_line_message)
    // returns: a refusal meanwhile makes it return false, so that message was never
    // taken in.
    bool ending_message_ = false;
    std::size_t message_start_ = 0; // where the open message begins in the buffer
    bool holding_lock_ = false;     // an outgrown message holds the exclusive lock
    // While it does: where in the file the message began (-1 until its first piece
    // went, or when another writer appended between two of its pieces), and where the
    // file ends after this log's last piece.
    off_t held_start_ = -1;
    off_t held_end_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t mark_at_ = -1;            // where the file may end in a mark: looked at on the first hand-over
    off_t mark_removed_at_ = -1;    // where that mark was removed: it goes back if all after it does
    RefusedLogs* refusals_ = nullptr;
    RefusedLogs::Log* refused_ = nullptr; // this file, once a write to it was refused
    std::string name_;              // as it was opened, for the refused logs
    bool input_known_ = false; // what is on standard input, looked at on the first open
    bool input_is_file_ = false;
    dev_t input_device_ = 0;
    ino_t input_inode_ = 0;
    // One piece, as the writer (in the background or here) needs it, and what came of
    // it.
    struct LogWrite : BackgroundWrite {
        const std::uint64_t* ends = nullptr; // where messages end in the piece (bit i: after i bytes)
        bool lock = true;         // take the exclusive lock for it (not when a message holds it)
        bool regular = true;      // a regular file: sized, and cut back after a refusal
        bool fifo = false;        // a FIFO: a stop ends a wait for its reader
        off_t mark_at = -1;       // the final mark to remove first, -1 for none
        off_t mark_removed_at = -1; // where the log's mark was removed, by this write or before
        off_t held_start = -1;    // of a message that holds the lock: where it began, -1 otherwise
        off_t held_end = -1;      // and where the file ended after its last piece
        bool find_start = false;  // tell where the piece began, also when it went whole
        bool in_background = false; // by the writer, which never waits for the lock
        bool busy = false;        // the lock was held by another: nothing written, the owner waits
        bool stopped = false;     // a stop ended the wait for the lock: nothing written
        bool mark_restored = false;
        off_t started_at = -1;    // the file's size when the piece began (after the mark went)
        std::size_t kept = 0;     // of a refused piece: its bytes left in the file
    };
    LogWrite pending_;   // the one write in the background, if any
    // Two buffers of capacity_ bytes, one after the other, allocated at that size, and
    // after them a bitmap of the message ends of each.
    char* storage_ = nullptr;
    std::size_t storage_capacity_ = 0; // the capacity storage_ was allocated for
    std::uint64_t* end_bits_ = nullptr;
    std::size_t end_words_ = 0;        // of each buffer's bitmap
    char* buffer_ = nullptr; // the buffer being filled: storage_, or the one after it
    std::uint64_t unopened_ends_ = 0;
    std::uint64_t* ends_ = &unopened_ends_; // its bitmap
};

} // namespace dos
