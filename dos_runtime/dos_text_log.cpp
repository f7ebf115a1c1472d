#include "dos_runtime/dos_text_log.h"

#include "dos_runtime/background_writes.h"
#include "dos_runtime/cp437_glyphs.h"
#include "dos_runtime/error_text.h"
#include "dos_runtime/fd_io.h"
#include "dos_runtime/line_end_expansion.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

namespace {
constexpr char end_of_file_mark = 0x1A;

// The lock is advisory and only orders the suite's own runs: where the file system
// has none, the text is written all the same.
void lock_file(int fd, int operation)
{
    while (flock(fd, operation) != 0 && errno == EINTR) {
    }
}

// The UTF-8 form of each byte, with its length. LF and TAB stay as they are.
struct Utf8Glyph {
    const char* bytes;
    std::size_t size;
};

const std::array<Utf8Glyph, 256>& utf8_glyphs()
{
    static const std::array<Utf8Glyph, 256> table = [] {
        std::array<Utf8Glyph, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char* g = cp437_glyph(static_cast<std::uint8_t>(b));
            t[static_cast<std::size_t>(b)] = {g, std::strlen(g)};
        }
        t['\n'] = {"\n", 1};
        t['\t'] = {"\t", 1};
        return t;
    }();
    return table;
}

// Below this, a span is not worth the one-pass copy.
constexpr std::size_t min_expanded_span = 32;

// Bytes written as they are in UTF-8: printable ASCII and TAB.
bool is_plain_ascii(unsigned char b)
{
    return (b >= 0x20 && b < 0x7F) || b == '\t';
}
} // namespace

DosTextLog::~DosTextLog()
{
    close();
    delete[] storage_;
}

// The two buffers at the capacity asked for; what is buffered moves along.
bool DosTextLog::allocate_buffers()
{
    if (storage_ != nullptr && storage_capacity_ == capacity_)
        return true;
    char* fresh = new (std::nothrow) char[2 * capacity_];
    if (fresh == nullptr)
        return false;
    if (buffer_ != nullptr && fill_ > 0)
        std::memcpy(fresh, buffer_, fill_);
    delete[] storage_;
    storage_ = fresh;
    buffer_ = fresh;
    storage_capacity_ = capacity_;
    return true;
}

// Standard input is looked at once, at the first open: a run reopens its logs often
// and never changes what is on its standard input.
bool DosTextLog::is_standard_input(const struct stat& log)
{
    if (!input_known_) {
        struct stat input {};
        input_known_ = true;
        input_is_file_ = fstat(STDIN_FILENO, &input) == 0 && S_ISREG(input.st_mode);
        input_device_ = input.st_dev;
        input_inode_ = input.st_ino;
    }
    return input_is_file_ && input_device_ == log.st_dev && input_inode_ == log.st_ino;
}

int DosTextLog::open_append(const char* path)
{
    close();
    error_ = 0;
    fill_ = 0;
    in_message_ = false;
    holding_lock_ = false;
    held_start_ = -1;
    if (!allocate_buffers())
        return ENOMEM;
    buffer_ = storage_;
    // Read access is only needed to look for the end-of-file mark; a file that may
    // only be written is still appended to.
    int fd = ::open(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    if (S_ISREG(st.st_mode) && is_standard_input(st)) {
        ::close(fd); // opening changed nothing in it
        return error_log_is_input;
    }
    fd_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    shared_file_ = S_ISREG(st.st_mode);
    mark_unchecked_ = shared_file_ && st.st_size > 0 && !mailbox_;
    size_at_open_ = st.st_size;
    mark_removed_at_ = -1;
    pending_.mark_removed_at = -1;
    return 0;
}

namespace {
// Under the exclusive lock, just before the first bytes go to the file. Only the
// mark seen at open (at `mark_at`) is removed: when the file has grown since
// (another run appended, and perhaps removed that mark already), its last byte is
// another run's text. Two bytes read from the mark's place come back as one only
// while the file still ends there. (A run that replaced the mark by exactly one
// byte 0x1A would look unchanged; none of the suite's writers hands over a single
// byte first.)
// Returns whether it was removed.
bool drop_final_mark(int fd, off_t mark_at)
{
    char tail[2] = {};
    if (pread(fd, tail, 2, mark_at) != 1 || tail[0] != end_of_file_mark)
        return false; // grown, or a file that may not be read: its mark stays
    return ftruncate(fd, mark_at) == 0;
}

// Under the exclusive lock, after a refused or abandoned text was taken back: when
// that left the file ending where this log removed its mark, none of this run's text
// stays in it, and the mark goes back, so that the file is as it was.
void restore_final_mark(int fd, off_t mark_at)
{
    struct stat st {};
    if (mark_at < 0 || fstat(fd, &st) != 0 || st.st_size != mark_at)
        return;
    const char mark = end_of_file_mark;
    ssize_t w;
    do
        w = ::write(fd, &mark, 1);
    while (w < 0 && errno == EINTR);
}
} // namespace

namespace {
enum class Ending { these_bytes, other_bytes, unknown };

// Whether the file ends with these n bytes (read back from it), so that no other run
// has written after them; unknown when the file may not be read.
Ending file_ending(int fd, const char* bytes, std::size_t n, off_t& ends_at)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return Ending::unknown;
    if (st.st_size < static_cast<off_t>(n))
        return Ending::other_bytes;
    ends_at = st.st_size;
    char back[4096];
    for (std::size_t done = 0; done < n;) {
        const std::size_t k = std::min(sizeof back, n - done);
        const off_t at = st.st_size - static_cast<off_t>(n - done);
        if (pread(fd, back, k, at) != static_cast<ssize_t>(k))
            return Ending::unknown;
        if (std::memcmp(back, bytes + done, k) != 0)
            return Ending::other_bytes;
        done += k;
    }
    return Ending::these_bytes;
}

// How a piece goes to a shared file.
struct Piece {
    const char* data;
    std::size_t size;
    bool exclusive;  // the exclusive lock is held already (a message, or the mark's removal)
    off_t cut_to;    // with the lock held for a message: where to cut the file back to
    off_t ends_at;   // then too: where the file ends before the piece; -1 otherwise
    off_t mark_at;   // where this log removed the file's final mark, -1 for nowhere
};

// Writes the piece at the file's end, under the lock the caller took (shared or
// exclusive; converted to exclusive for the rest of a write cut short, or to take
// back what a refused write left). Returns 0 or the error number.
int write_piece(int fd, const Piece& piece)
{
    bool exclusive = piece.exclusive;
    std::size_t written = 0;
    int error = 0;
    while (written < piece.size) {
        const ssize_t w = ::write(fd, piece.data + written, piece.size - written);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            error = w < 0 ? errno : ENOSPC; // no progress: as DOS reported a short write
            break;
        }
        written += static_cast<std::size_t>(w);
        if (written < piece.size && !exclusive) {
            // Cut short: the rest follows only with no other run's text between, or
            // the write counts as refused.
            lock_file(fd, LOCK_EX);
            exclusive = true;
            // (A file that may only be written cannot be looked at: it is written on,
            // now that no other run can come between.)
            off_t ends_at = 0;
            if (file_ending(fd, piece.data, written, ends_at) == Ending::other_bytes) {
                error = ENOSPC;
                written = 0; // another run's text follows it: it stays
                break;
            }
        }
    }
    if (error == 0 || (written == 0 && piece.ends_at < 0 && piece.mark_at < 0))
        return error; // nothing of it is in the file, and the file is as it was
    if (!exclusive)
        lock_file(fd, LOCK_EX);
    struct stat st {};
    if (piece.ends_at >= 0) {
        // Under the message's lock nobody else wrote: the file ends as this log left it.
        if (fstat(fd, &st) == 0 && st.st_size == piece.ends_at + static_cast<off_t>(written) &&
            piece.cut_to <= st.st_size)
            (void)ftruncate(fd, piece.cut_to);
    } else if (written > 0) {
        off_t ends_at = 0;
        if (file_ending(fd, piece.data, written, ends_at) == Ending::these_bytes)
            (void)ftruncate(fd, ends_at - static_cast<off_t>(written));
    }
    restore_final_mark(fd, piece.mark_at);
    return error;
}
} // namespace

void DosTextLog::write_in_background(BackgroundWrite& write)
{
    auto& job = static_cast<LogWrite&>(write);
    lock_file(job.fd, job.lock_operation);
    if (job.mark_at >= 0 && drop_final_mark(job.fd, job.mark_at))
        job.mark_removed_at = job.mark_at;
    job.error = write_piece(job.fd, Piece{job.data, job.size, job.lock_operation == LOCK_EX, -1, -1,
                                          job.mark_removed_at});
    lock_file(job.fd, LOCK_UN);
}

void DosTextLog::adopt_background_failure()
{
    if (error_ == 0) {
        error_ = pending_.error;
        fill_ = 0; // nothing more reaches the file
    }
    pending_.error = 0;
}

void DosTextLog::set_buffer_size(std::size_t n)
{
    wait_for_writes();
    if (buffer_ != storage_) {
        std::memmove(storage_, buffer_, fill_); // the second buffer moves with the size
        buffer_ = storage_;
    }
    const std::size_t before = capacity_;
    capacity_ = std::max(std::clamp(n, smallest_buffer_size, buffer_size), fill_);
    if (fd_ >= 0 && !allocate_buffers())
        capacity_ = before;
}

bool DosTextLog::wait_for_writes()
{
    background_writes::wait(pending_);
    if (pending_.mark_removed_at >= 0)
        mark_removed_at_ = pending_.mark_removed_at;
    if (pending_.error != 0)
        adopt_background_failure();
    return error_ == 0;
}

// Writes the first n buffered bytes in one write (the file's end is found by the
// kernel at that moment); what follows them is kept at the front of the buffer
// filled next.
bool DosTextLog::hand_over(std::size_t n, bool now)
{
    if (error_ != 0)
        return false;
    if (n == 0)
        return true; // the mark goes only when a byte takes its place
    if (!wait_for_writes())
        return false;
    if (shared_file_ && !holding_lock_ && !now) {
        // In the background, under a shared lock: other writes may run beside this
        // one, but not beside a message that holds the file, nor beside the removal
        // of the mark (which takes the exclusive one).
        char* const next = buffer_ == storage_ ? storage_ + capacity_ : storage_;
        std::memcpy(next, buffer_ + n, fill_ - n);
        pending_.perform = &DosTextLog::write_in_background;
        pending_.fd = fd_;
        pending_.data = buffer_;
        pending_.size = n;
        pending_.lock_operation = mark_unchecked_ ? LOCK_EX : LOCK_SH;
        pending_.mark_at = mark_unchecked_ ? size_at_open_ - 1 : -1;
        pending_.mark_removed_at = mark_removed_at_;
        mark_unchecked_ = false;
        background_writes::post(pending_);
        buffer_ = next;
    } else {
        // Written here and now, under the lock a shared file needs unless a message
        // holds it already.
        const bool lock_now = shared_file_ && !holding_lock_;
        const bool exclusive = holding_lock_ || mark_unchecked_;
        if (lock_now)
            lock_file(fd_, mark_unchecked_ ? LOCK_EX : LOCK_SH);
        if (mark_unchecked_) {
            mark_unchecked_ = false;
            if (drop_final_mark(fd_, size_at_open_ - 1))
                mark_removed_at_ = size_at_open_ - 1;
        }
        int error = 0;
        if (!shared_file_) {
            error = write_all(fd_, buffer_, n);
        } else if (holding_lock_) {
            if (held_start_ < 0) {
                // The message's first piece: the file's end is where its text begins,
                // after the whole messages that stand before it in the buffer.
                struct stat st {};
                held_end_ = fstat(fd_, &st) == 0 ? st.st_size : -1;
                held_start_ = held_end_ < 0 ? -1 : held_end_ + static_cast<off_t>(message_start_);
            }
            if (held_end_ < 0) {
                error = write_piece(fd_, Piece{buffer_, n, true, -1, -1, mark_removed_at_});
            } else {
                // A refused piece takes the message back with it, and nothing before it.
                error = write_piece(fd_, Piece{buffer_, n, true, std::min(held_start_, held_end_), held_end_,
                                               mark_removed_at_});
                held_end_ += static_cast<off_t>(n);
            }
        } else {
            error = write_piece(fd_, Piece{buffer_, n, exclusive, -1, -1, mark_removed_at_});
        }
        if (lock_now)
            lock_file(fd_, LOCK_UN);
        if (error != 0) {
            error_ = error;
            fill_ = 0;
            return false;
        }
        std::memmove(buffer_, buffer_ + n, fill_ - n);
    }
    fill_ -= n;
    message_start_ -= std::min(message_start_, n);
    return true;
}

// The open message goes to the file in several writes from now on: no other run
// may write between them.
void DosTextLog::hold_for_message()
{
    // The write in the background ends first: it takes and drops a lock of its own.
    if (shared_file_ && !holding_lock_ && wait_for_writes()) {
        lock_file(fd_, LOCK_EX);
        holding_lock_ = true;
    }
}

// Frees room for n more bytes. Outside a message the whole buffer goes; in one,
// the text before the message goes first, and the message itself only when it
// alone fills the buffer.
bool DosTextLog::make_room(std::size_t n)
{
    if (in_message_ && message_start_ > 0) {
        if (!hand_over(message_start_))
            return false;
        if (capacity_ - fill_ >= n)
            return true;
    }
    if (in_message_)
        hold_for_message();
    return hand_over(fill_);
}

bool DosTextLog::flush()
{
    if (fd_ < 0)
        return error_ == 0;
    if (error_ != 0)
        return false;
    // Waited for anyway: the last bytes are written here, after what is in the
    // background.
    if (!wait_for_writes())
        return false;
    if (fill_ > 0) {
        if (in_message_ && message_start_ < fill_)
            hold_for_message();
        return hand_over(fill_, true);
    }
    return true;
}

// The rest of a message that outgrew the buffer, before its lock goes.
void DosTextLog::release_message()
{
    if (fill_ > 0)
        hand_over(fill_);
    lock_file(fd_, LOCK_UN);
    holding_lock_ = false;
    held_start_ = -1;
}

void DosTextLog::abandon_message()
{
    if (!in_message_)
        return;
    in_message_ = false;
    if (error_ == 0)
        fill_ = message_start_; // the whole messages before it stay
    if (!holding_lock_)
        return;
    // Its pieces went under the exclusive lock: unless the file has changed in a
    // way this log did not make, it ends with them.
    struct stat st {};
    if (error_ == 0 && held_start_ >= 0 && fstat(fd_, &st) == 0 && st.st_size == held_end_ &&
        held_start_ <= held_end_ && ftruncate(fd_, held_start_) == 0 && held_start_ == mark_removed_at_) {
        restore_final_mark(fd_, mark_removed_at_);
        // The next text replaces it, as the first would have.
        mark_unchecked_ = true;
        size_at_open_ = mark_removed_at_ + 1;
        mark_removed_at_ = -1;
    }
    lock_file(fd_, LOCK_UN);
    holding_lock_ = false;
    held_start_ = -1;
}

bool DosTextLog::put(char c)
{
    if (fill_ == capacity_ && !make_room(1))
        return false;
    buffer_[fill_++] = c;
    return true;
}

bool DosTextLog::put_bytes(const char* bytes, std::size_t n)
{
    if (capacity_ - fill_ < n && !make_room(n))
        return false;
    std::memcpy(buffer_ + fill_, bytes, n);
    fill_ += n;
    return true;
}

bool DosTextLog::put_span(const char* text, std::size_t n)
{
    while (n > 0) {
        if (fill_ == capacity_ && !make_room(1))
            return false;
        const std::size_t k = std::min(n, capacity_ - fill_);
        std::memcpy(buffer_ + fill_, text, k);
        fill_ += k;
        text += k;
        n -= k;
    }
    return true;
}

bool DosTextLog::write_dos(const char* text, std::size_t n)
{
    const char* end = text + n;
    while (text < end) {
        // As much as fits even if every byte were a line feed goes in one pass, with
        // no hand-over in it; near the buffer's end, a line at a time.
        const auto safe = std::min(static_cast<std::size_t>(end - text), (capacity_ - fill_) / 2);
        if (safe >= min_expanded_span) {
            fill_ += expand_line_ends(text, safe, buffer_ + fill_);
            text += safe;
            continue;
        }
        const void* found = std::memchr(text, '\n', static_cast<std::size_t>(end - text));
        const char* line_end = found ? static_cast<const char*>(found) : end;
        if (!put_span(text, static_cast<std::size_t>(line_end - text)))
            return false;
        text = line_end;
        if (found) {
            if (!put('\r') || !put('\n'))
                return false;
            ++text;
        }
    }
    return true;
}

bool DosTextLog::write_utf8(const char* text, std::size_t n)
{
    const auto& glyphs = utf8_glyphs();
    std::size_t i = 0;
    while (i < n) {
        std::size_t plain = i;
        while (plain < n && is_plain_ascii(static_cast<unsigned char>(text[plain])))
            ++plain;
        if (!put_span(text + i, plain - i))
            return false;
        if (plain == n)
            break;
        const Utf8Glyph& g = glyphs[static_cast<unsigned char>(text[plain])];
        if (!put_bytes(g.bytes, g.size))
            return false;
        i = plain + 1;
    }
    return true;
}

bool DosTextLog::write(const char* text, std::size_t n)
{
    if (fd_ < 0 && error_ == 0)
        error_ = EBADF;
    if (error_ != 0)
        return false;
    return utf8_ || mailbox_ ? write_utf8(text, n) : write_dos(text, n);
}

bool DosTextLog::write_as_is(const char* text, std::size_t n)
{
    if (fd_ < 0 && error_ == 0)
        error_ = EBADF;
    if (error_ != 0)
        return false;
    return put_span(text, n);
}

bool DosTextLog::write(const char* text)
{
    return write(text, std::strlen(text));
}

int DosTextLog::close()
{
    if (fd_ < 0)
        return error_;
    end_message();
    flush();
    wait_for_writes(); // also after a failure: the file is not closed under a write
    if (::close(fd_) != 0 && error_ == 0)
        error_ = errno;
    fd_ = -1;
    fill_ = 0;
    in_message_ = false;
    holding_lock_ = false;
    held_start_ = -1;
    return error_;
}

} // namespace dos
