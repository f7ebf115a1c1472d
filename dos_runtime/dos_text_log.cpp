#include "dos_runtime/dos_text_log.h"

#include "dos_runtime/background_writes.h"
#include "dos_runtime/cp437_glyphs.h"
#include "dos_runtime/error_text.h"
#include "dos_runtime/fd_io.h"
#include "dos_runtime/line_end_expansion.h"
#include "dos_runtime/stop_signals.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

namespace {
constexpr char end_of_file_mark = 0x1A;

// The exclusive lock on the file. It is advisory and only orders the suite's own
// runs: where the file system has none, the text is written all the same.
enum class Locked { yes, busy, stopped };

// In the background: only when it is free, so that the writer never waits (a stop
// could not end its wait); a busy lock is waited for by the log's owner.
Locked try_lock(int fd)
{
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Locked::yes;
        if (errno == EWOULDBLOCK)
            return Locked::busy;
        if (errno != EINTR)
            return Locked::yes; // no locks here
    }
}

// Here: waiting for it, unless a stop is requested before or while it is held by
// another run.
Locked wait_for_lock(int fd)
{
    return stop_signals::wait_for_lock(fd, LOCK_EX) ? Locked::yes : Locked::stopped;
}

void unlock(int fd)
{
    while (flock(fd, LOCK_UN) != 0 && errno == EINTR) {
    }
}

// The end of the last message that ends within the first n bytes of a piece (bit i
// of `ends`: a message ends after i bytes), or 0.
std::size_t last_end_within(const std::uint64_t* ends, std::size_t n)
{
    std::size_t word = n >> 6;
    std::uint64_t bits = ends[word] & (~std::uint64_t{0} >> (63 - (n & 63)));
    for (;;) {
        if (bits != 0)
            return (word << 6) + 63 - static_cast<std::size_t>(__builtin_clzll(bits));
        if (word == 0)
            return 0;
        bits = ends[--word];
    }
}

// How many messages end after `from` bytes and within `to`.
std::uint64_t ends_between(const std::uint64_t* ends, std::size_t from, std::size_t to)
{
    if (to <= from)
        return 0;
    std::uint64_t count = 0;
    const std::size_t first = (from + 1) >> 6, last = to >> 6;
    for (std::size_t word = first; word <= last; ++word) {
        std::uint64_t bits = ends[word];
        if (word == first)
            bits &= ~std::uint64_t{0} << ((from + 1) & 63);
        if (word == last)
            bits &= ~std::uint64_t{0} >> (63 - (to & 63));
        count += static_cast<std::uint64_t>(__builtin_popcountll(bits));
    }
    return count;
}

// Whether a byte may be written at `offset` under the run's limit on file size: a
// mark there is removed only if it can be put back.
bool may_write_at(off_t offset)
{
    struct rlimit limit {};
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           static_cast<rlim_t>(offset) < limit.rlim_cur;
}

// The limit on file size the write is under, or RLIM_INFINITY.
rlim_t file_size_limit()
{
    struct rlimit limit {};
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 ? limit.rlim_cur : RLIM_INFINITY;
}

// A FIFO is kept non-blocking, so that a reader that takes nothing cannot keep a stop
// from ending the run: a full pipe is waited on beside the stop's wake-up descriptor.
// Returns 0, the error number, or -1 when a stop ended the wait.
int write_to_fifo(int fd, const char* data, std::size_t n, std::size_t& written)
{
    written = 0;
    while (written < n) {
        const ssize_t w = ::write(fd, data + written, n - written);
        if (w > 0) {
            written += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno != EAGAIN)
            return errno;
        if (stop_signals::requested() != 0)
            return -1;
        struct pollfd wait[2] = {{fd, POLLOUT, 0}, {stop_signals::wake_fd(), POLLIN, 0}};
        (void)poll(wait, wait[1].fd < 0 ? 1 : 2, 100);
    }
    return 0;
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

// The two buffers at the capacity asked for, and their bitmaps; what is buffered
// moves along.
bool DosTextLog::allocate_buffers()
{
    if (storage_ != nullptr && storage_capacity_ == capacity_)
        return true;
    const std::size_t text_bytes = (2 * capacity_ + 63) / 64 * 64;
    const std::size_t end_words = capacity_ / 64 + 1;
    char* fresh = new (std::nothrow) char[text_bytes + 2 * end_words * sizeof(std::uint64_t)];
    if (fresh == nullptr)
        return false;
    auto* fresh_ends = reinterpret_cast<std::uint64_t*>(fresh + text_bytes);
    std::memset(fresh_ends, 0, 2 * end_words * sizeof(std::uint64_t));
    if (buffer_ != nullptr && fill_ > 0) {
        std::memcpy(fresh, buffer_, fill_);
        std::memcpy(fresh_ends, ends_, (fill_ / 64 + 1) * sizeof(std::uint64_t));
    }
    delete[] storage_;
    storage_ = fresh;
    buffer_ = fresh;
    end_bits_ = fresh_ends;
    end_words_ = end_words;
    ends_ = fresh_ends;
    storage_capacity_ = capacity_;
    return true;
}

// At the size set, or, when memory for it is refused, the largest smaller one that
// can be had: a log in little room is written in smaller pieces, not refused.
bool DosTextLog::allocate_buffers_or_smaller()
{
    while (!allocate_buffers()) {
        if (capacity_ <= smallest_buffer_size || capacity_ / 2 < fill_)
            return false;
        capacity_ = std::max(capacity_ / 2, smallest_buffer_size);
    }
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

namespace {
// A FIFO only ever for writing: opened without waiting, so that one with no reader
// fails (ENXIO) at once, and the run never becomes its own reader.
int open_fifo(const char* path)
{
    return ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}
} // namespace

int DosTextLog::open_append(const char* path)
{
    close();
    error_ = 0;
    fill_ = 0;
    in_message_ = false;
    holding_lock_ = false;
    held_start_ = -1;
    held_end_ = -1;
    discarding_ = false;
    refused_ = nullptr;
    if (!allocate_buffers_or_smaller())
        return ENOMEM;
    buffer_ = storage_;
    ends_ = end_bits_;
    clear_ends(ends_);
    struct stat st {};
    int fd = -1;
    if (stat(path, &st) == 0 && S_ISFIFO(st.st_mode)) {
        fd = open_fifo(path);
    } else {
        // Read access is only needed to look for the end-of-file mark; a file that may
        // only be written is still appended to. Not blocking: a FIFO put in its place
        // since is found below, before anything is read or written.
        fd = ::open(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd < 0 && errno == EACCES)
            fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    }
    if (fd < 0)
        return errno;
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    if (S_ISFIFO(st.st_mode) && (fcntl(fd, F_GETFL) & O_ACCMODE) != O_WRONLY) {
        ::close(fd);
        if ((fd = open_fifo(path)) < 0)
            return errno;
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    if (S_ISREG(st.st_mode) && is_standard_input(st)) {
        ::close(fd); // opening changed nothing in it
        return error_log_is_input;
    }
    fifo_ = S_ISFIFO(st.st_mode);
    if (!fifo_)
        (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    shared_file_ = S_ISREG(st.st_mode);
    mark_at_ = shared_file_ && st.st_size > 0 && !mailbox_ ? st.st_size - 1 : -1;
    mark_removed_at_ = -1;
    pending_.mark_removed_at = -1;
    if (refusals_ != nullptr) {
        refused_ = refusals_->find(device_, inode_);
        discarding_ = refused_ != nullptr; // its text is counted, never written
    }
    if (!discarding_ && refusals_ != nullptr)
        name_ = path; // kept for the refused logs (short names need no memory)
    return 0;
}

namespace {
// Under the exclusive lock, just before the first bytes go to the file, which is
// `mark_at` + 1 bytes long. Only the mark seen at open (at `mark_at`) is removed:
// when the file has grown since (another run appended, and perhaps removed that mark
// already), its last byte is another run's text. Two bytes read from the mark's
// place come back as one only while the file still ends there. (A run that replaced
// the mark by exactly one byte 0x1A would look unchanged; none of the suite's writers
// hands over a single byte first.) A file that may not be read keeps its mark.
// Returns whether it was removed.
bool drop_final_mark(int fd, off_t mark_at)
{
    char tail[2] = {};
    if (pread(fd, tail, 2, mark_at) != 1 || tail[0] != end_of_file_mark)
        return false;
    return ftruncate(fd, mark_at) == 0;
}

// Under the exclusive lock, when a take-back left the file ending where this log
// removed its mark: none of this run's text stays in it, and the mark goes back, so
// that the file is as it was. Returns whether it is back.
bool restore_final_mark(int fd, off_t mark_at)
{
    struct stat st {};
    if (mark_at < 0 || fstat(fd, &st) != 0 || st.st_size != mark_at)
        return false;
    const char mark = end_of_file_mark;
    ssize_t w;
    do
        w = ::write(fd, &mark, 1);
    while (w < 0 && errno == EINTR);
    return w == 1;
}
} // namespace

// One piece, in the background or here: under the exclusive lock (unless a message
// holds it already) the piece is written, and when the write is refused, what it put
// in is cut back to the last message end within it (for a piece of a message that
// holds the file and was not appended to by anyone else, to where the message began),
// only while the file is the size S it had before the piece plus that much long. S is
// where the write began, as the descriptor's offset after it tells.
void DosTextLog::write_piece(BackgroundWrite& write)
{
    auto& job = static_cast<LogWrite&>(write);
    job.stopped = false;
    job.busy = false;
    job.mark_restored = false;
    job.kept = 0;
    job.started_at = -1;
    std::size_t written = 0;
    if (!job.regular) {
        job.error = job.fifo ? write_to_fifo(job.fd, job.data, job.size, written)
                             : write_all(job.fd, job.data, job.size, written);
        if (job.error < 0) {
            job.error = 0;
            job.stopped = true;
        }
        job.kept = written;
        return;
    }
    if (job.lock) {
        const Locked locked = job.in_background ? try_lock(job.fd) : wait_for_lock(job.fd);
        job.busy = locked == Locked::busy;
        job.stopped = locked == Locked::stopped;
        if (locked != Locked::yes)
            return;
    }
    struct stat st {};
    if (job.mark_at >= 0 && fstat(job.fd, &st) == 0 && st.st_size == job.mark_at + 1 &&
        may_write_at(job.mark_at) && drop_final_mark(job.fd, job.mark_at))
        job.mark_removed_at = job.mark_at;
    // Under a limit on file size, a piece that would pass it is written only up to the
    // end of its last message that fits, and refused there as the system would refuse
    // the rest: no part of a message reaches the file, so nothing is to be cut back
    // (a writer that takes no lock may append at any moment: what it put after a
    // part of a message could not be cut with it).
    std::size_t to_write = job.size;
    if (const rlim_t limit = file_size_limit(); limit != RLIM_INFINITY && fstat(job.fd, &st) == 0) {
        const rlim_t size = static_cast<rlim_t>(st.st_size);
        const rlim_t room = size < limit ? limit - size : 0;
        if (room < job.size)
            to_write = last_end_within(job.ends, static_cast<std::size_t>(room));
    }
    // Where the piece began: an append leaves the descriptor's offset at the end of
    // what it wrote, so the first write that is cut short tells it (the file's size S
    // before the piece is not taken first, which would cost every piece a call).
    off_t start = -1;
    job.error = 0;
    while (written < to_write) {
        const ssize_t w = ::write(job.fd, job.data + written, to_write - written);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            job.error = w < 0 ? errno : ENOSPC; // no progress: as DOS reported a short write
            break;
        }
        const bool first = written == 0;
        written += static_cast<std::size_t>(w);
        if (first && (written < job.size || job.find_start)) {
            const off_t end = lseek(job.fd, 0, SEEK_CUR);
            start = end >= static_cast<off_t>(written) ? end - static_cast<off_t>(written) : -1;
        }
    }
    if (job.error == 0 && written < job.size)
        job.error = EFBIG; // the rest would pass the limit
    job.kept = written;
    if (written == 0 && job.held_start >= 0)
        start = job.held_end; // nothing of it went: the message's pieces end there
    job.started_at = start;
    if (job.error != 0 && start >= 0 && fstat(job.fd, &st) == 0 &&
        st.st_size == start + static_cast<off_t>(written)) {
        // The file ends with what this write put in: cut back to a message's end.
        const std::size_t keep = last_end_within(job.ends, written);
        off_t cut_to = start + static_cast<off_t>(keep);
        if (keep == 0 && job.held_start >= 0 && job.held_end == start)
            cut_to = job.held_start; // the message's earlier pieces go too
        if (cut_to == st.st_size || ftruncate(job.fd, cut_to) == 0) {
            job.kept = cut_to > start ? static_cast<std::size_t>(cut_to - start) : 0;
            if (cut_to == job.mark_removed_at)
                job.mark_restored = restore_final_mark(job.fd, cut_to);
        }
    } else if (job.error != 0 && written == 0 && job.mark_removed_at >= 0) {
        // Nothing went: when the mark was the last thing this log removed, it goes back
        // (only while the file still ends where the mark was).
        job.mark_restored = restore_final_mark(job.fd, job.mark_removed_at);
    }
    if (job.lock)
        unlock(job.fd);
}

// The piece of the first n buffered bytes, as the writer is to carry it out.
void DosTextLog::fill_in(LogWrite& job, std::size_t n, bool lock)
{
    job.perform = &DosTextLog::write_piece;
    job.fd = fd_;
    job.data = buffer_;
    job.size = n;
    job.error = 0;
    job.ends = ends_;
    job.lock = lock;
    job.regular = shared_file_;
    job.fifo = fifo_;
    job.mark_at = mark_at_;
    job.mark_removed_at = mark_removed_at_;
    job.held_start = holding_lock_ ? held_start_ : -1;
    job.held_end = holding_lock_ ? held_end_ : -1;
    job.find_start = holding_lock_;
    mark_at_ = -1; // looked at by this piece, whatever it finds
}

// A refused piece: the log takes no more text, and every message of it not left in
// the file, with those buffered after it, is counted among its refused file's. A
// piece given up for a stop (error 0) is no failure: nothing more reaches the file
// in this run and nothing is reported; the run ends by the stop.
void DosTextLog::refuse(int error, const std::uint64_t* piece_ends, std::size_t kept, std::size_t piece_size)
{
    if (refusals_ != nullptr && refused_ == nullptr && fd_ >= 0) {
        refused_ = refusals_->remember(device_, inode_, name_.c_str());
        if (refused_ != nullptr && refused_->not_written == 0 && error == 0)
            refused_->stopped = true;
    }
    std::uint64_t lost = ends_between(piece_ends, last_end_within(piece_ends, kept), piece_size);
    if (piece_ends != ends_)
        lost += ends_between(ends_, 0, fill_); // the piece was in the background
    else
        lost += ends_between(ends_, piece_size, fill_);
    count_not_written(lost, true);
    if (ending_message_ && error != 0 && lost > 0 && refused_ != nullptr)
        --refused_->taken_then_lost; // the message being ended, which is told as not written
    error_ = error;
    discarding_ = error == 0;
    fill_ = 0;
    clear_ends(ends_);
}

void DosTextLog::take_result(const LogWrite& job)
{
    if (job.mark_restored)
        mark_removed_at_ = -1;
    else if (job.mark_removed_at >= 0)
        mark_removed_at_ = job.mark_removed_at;
}

void DosTextLog::adopt_background_failure()
{
    if (error_ == 0 && !discarding_) {
        refuse(pending_.stopped ? 0 : pending_.error, pending_.ends, pending_.kept, pending_.size);
    }
    pending_.error = 0;
    pending_.stopped = false;
}

void DosTextLog::set_buffer_size(std::size_t n)
{
    wait_for_writes();
    if (buffer_ != storage_) {
        std::memmove(storage_, buffer_, fill_); // the second buffer moves with the size
        std::memcpy(end_bits_, ends_, end_words_ * sizeof *ends_);
        clear_ends(end_bits_ + end_words_);
        buffer_ = storage_;
        ends_ = end_bits_;
    }
    const std::size_t before = capacity_;
    capacity_ = std::max(std::clamp(n, smallest_buffer_size, buffer_size), fill_);
    if (fd_ >= 0 && !allocate_buffers())
        capacity_ = before;
}

bool DosTextLog::wait_for_writes()
{
    background_writes::wait(pending_);
    if (pending_.busy) {
        // Another run holds the file: the piece is written here once it is free.
        pending_.in_background = false;
        write_piece(pending_);
    }
    take_result(pending_);
    pending_.mark_removed_at = -1; // taken: a mark put back since is not undone
    pending_.mark_restored = false;
    if (pending_.error != 0 || pending_.stopped)
        adopt_background_failure();
    return error_ == 0;
}

// Writes the first n buffered bytes in one write (the file's end is found by the
// kernel at that moment); what follows them (the open message's text, in which no
// message ends) is kept at the front of the buffer filled next.
bool DosTextLog::hand_over(std::size_t n, bool now)
{
    if (error_ != 0)
        return false;
    if (n == 0)
        return true; // the mark goes only when a byte takes its place
    if (!wait_for_writes())
        return false;
    if (!discarding_ && refused_ == nullptr && refusals_ != nullptr && !refusals_->empty() &&
        (refused_ = refusals_->find(device_, inode_)) != nullptr)
        discarding_ = true; // refused through another name of the file, while this one was open
    if (discarding_) {
        count_not_written(ends_between(ends_, 0, n), true);
        std::memmove(buffer_, buffer_ + n, fill_ - n);
        clear_ends(ends_);
    } else if (shared_file_ && !holding_lock_ && !now) {
        // In the background: the next text is gathered in the other buffer meanwhile.
        char* const next = buffer_ == storage_ ? storage_ + capacity_ : storage_;
        std::memcpy(next, buffer_ + n, fill_ - n);
        fill_in(pending_, n, true);
        pending_.in_background = true;
        background_writes::post(pending_);
        buffer_ = next;
        ends_ = ends_of(next);
        clear_ends(ends_);
    } else {
        // Here and now, under the lock unless a message holds it already.
        LogWrite job;
        fill_in(job, n, !holding_lock_);
        job.in_background = false;
        write_piece(job);
        take_result(job);
        if (job.stopped) {
            refuse(0, ends_, 0, n);
            return true;
        }
        if (job.error != 0) {
            refuse(job.error, ends_, job.kept, n);
            return false;
        }
        if (holding_lock_) {
            if (held_start_ < 0 && held_end_ < 0 && job.started_at >= 0)
                held_start_ = job.started_at + static_cast<off_t>(message_start_); // its first piece
            else if (job.started_at != held_end_)
                held_start_ = -1; // another writer came between: the earlier pieces stay
            held_end_ = job.started_at < 0 ? -1 : job.started_at + static_cast<off_t>(n);
        }
        std::memmove(buffer_, buffer_ + n, fill_ - n);
        clear_ends(ends_);
    }
    fill_ -= n;
    message_start_ -= std::min(message_start_, n);
    return true;
}

// The open message goes to the file in several writes from now on: no other run
// may write between them.
void DosTextLog::hold_for_message()
{
    // The write in the background ends first: it takes and drops the lock itself.
    if (!shared_file_ || holding_lock_ || discarding_ || !wait_for_writes() || discarding_)
        return; // (the write waited for may have been given up for a stop)
    if (wait_for_lock(fd_) != Locked::yes) {
        refuse(0, ends_, 0, 0);
        return;
    }
    holding_lock_ = true;
    held_start_ = -1;
    held_end_ = -1;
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
    unlock(fd_);
    holding_lock_ = false;
    held_start_ = -1;
    held_end_ = -1;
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
        held_start_ <= held_end_ && ftruncate(fd_, held_start_) == 0 && held_start_ == mark_removed_at_ &&
        restore_final_mark(fd_, mark_removed_at_)) {
        // The next text replaces it, as the first would have.
        mark_at_ = mark_removed_at_;
        mark_removed_at_ = -1;
    }
    unlock(fd_);
    holding_lock_ = false;
    held_start_ = -1;
    held_end_ = -1;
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
    clear_ends(ends_);
    in_message_ = false;
    holding_lock_ = false;
    held_start_ = -1;
    held_end_ = -1;
    discarding_ = false;
    return error_;
}

} // namespace dos
