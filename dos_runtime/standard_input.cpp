/*
 * Delivers standard input as one stream of bytes when it is plain, or as a stream for each regular
 * member when its first bytes show an archive. The constructor looks at those bytes and chooses
 * the path; read then goes to read_plain or read_member, and next_stream moves on to another
 * member. On both paths the peeked bytes are handed out before the descriptor is read further.
 * Reads of the descriptor go through read_descriptor, which also watches for stop signals. A
 * failed read returns 0 just as the end does, and the difference lies in failure_ and stopped_.
 */
#include "dos_runtime/standard_input.h"

#include "dos_runtime/archive_library.h"
#include "dos_runtime/device_info.h"
#include "dos_runtime/log_messages.h"
#include "dos_runtime/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

StandardInput::StandardInput(int fd) : fd_(fd), character_device_(is_character_device(fd))
{
    struct stat st {};
    regular_file_ = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Peeking goes on until its buffer is full or the input ends, which at a terminal would hold
    // back the first lines typed; a character device is therefore always plain input.
    if (character_device_)
        return;
    peek();
    signature_ = find_archive_signature(peeked_, peeked_size_);
    if (signature_ != nullptr)
        open_archive();
}

StandardInput::~StandardInput()
{
    if (archive_ != nullptr)
        library_->read_free(archive_);
}

// True means that a read may be tried, false that a stop was requested.
bool StandardInput::wait_for_input()
{
    const int wake = stop_signals::wake_fd();
    // poll reports a regular file as ready at all times, so for one a look at the flag is enough.
    // Without a wake descriptor the flag is likewise all there is to look at.
    if (regular_file_ || wake < 0)
        return stop_signals::requested() == 0;
    for (;;) {
        // The wake pipe is polled beside the input: a signal that comes after the
        // flag was looked at still ends the wait.
        if (stop_signals::requested() != 0)
            return false;
        pollfd ready[2] = {{fd_, POLLIN, 0}, {wake, POLLIN, 0}};
        const int r = poll(ready, 2, -1);
        if (r < 0 && errno != EINTR)
            return true; // the read says what is wrong
        if (r > 0 && ready[1].revents != 0)
            return false;
        if (r > 0 && ready[0].revents != 0)
            return stop_signals::requested() == 0;
    }
}

ssize_t StandardInput::read_descriptor(std::uint8_t* into, std::size_t n)
{
    if (character_device_)
        n = std::min(n, device_read_size);
    for (;;) {
        // A stop is final: once stopped_ is set, each later call gives 0 without touching the
        // descriptor. As 0 also stands for the end of input, a caller that must tell them apart
        // looks at stopped_, as feed_archive does.
        if (stopped_ || !wait_for_input()) {
            stopped_ = true;
            return 0;
        }
        const ssize_t r = ::read(fd_, into, n);
        // An interrupted read or one with no bytes ready goes round again, past the stop check;
        // other errors go back to the caller with errno as read left it.
        if (r >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return r;
        // With a wake descriptor, the poll in wait_for_input does this waiting when the loop comes
        // round.
        if (errno != EINTR && stop_signals::wake_fd() < 0) {
            // A descriptor left non-blocking by whoever opened it: wait for its bytes.
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR)
                return -1;
        }
    }
}

// Enough bytes to tell every archive signature, taken however small the pieces a
// pipe hands over; a failed read is kept for after the bytes that came before it.
void StandardInput::peek()
{
    while (peeked_size_ < sizeof peeked_) {
        const ssize_t r = read_descriptor(peeked_ + peeked_size_, sizeof peeked_ - peeked_size_);
        if (r < 0) {
            pending_error_ = errno;
            return;
        }
        if (r == 0) {
            input_ended_ = true;
            return;
        }
        peeked_size_ += static_cast<std::size_t>(r);
    }
}

void StandardInput::fail_reading(int error_number)
{
    // The first failure stands; a later one does not replace its text.
    if (failure_.empty())
        failure_ = input_read_failure_message(error_number);
}

// Chooses the text by the cause: nothing for a stop, the read error when the descriptor failed,
// and the archive reader's own words only when neither happened.
void StandardInput::fail_in_archive()
{
    if (stopped_)
        return; // the archive reader was refused bytes by a stop: nothing to tell
    if (pending_error_ != 0) {
        fail_reading(pending_error_); // the archive reader was refused bytes
        return;
    }
    const char* text = library_->error_string(archive_);
    if (failure_.empty())
        failure_ = archive_read_failure_message(text != nullptr ? text : "unknown error");
}

// --- plain input -----------------------------------------------------------------

std::size_t StandardInput::read_plain(std::uint8_t* into, std::size_t n)
{
    // The order matters: peeked bytes first, then the error kept from peeking, then the
    // descriptor. If 10 bytes came before the failure, the caller gets those 10 and meets the
    // error on a later call.
    if (peeked_taken_ < peeked_size_) {
        const std::size_t take = std::min(n, peeked_size_ - peeked_taken_);
        std::memcpy(into, peeked_ + peeked_taken_, take);
        peeked_taken_ += take;
        return take;
    }
    if (!failure_.empty() || input_ended_)
        return 0;
    if (pending_error_ != 0) {
        fail_reading(pending_error_);
        return 0;
    }
    const ssize_t r = read_descriptor(into, n);
    if (r < 0) {
        fail_reading(errno);
        return 0;
    }
    if (r == 0)
        input_ended_ = true;
    return static_cast<std::size_t>(r);
}

// Counts the bytes not yet read and uses them up, so a read after a successful count finds the
// end. Archives, character devices and failed input give no number.
std::optional<std::uint64_t> StandardInput::count_rest()
{
    if (is_archive() || character_device_ || !failure_.empty())
        return std::nullopt;
    std::uint64_t rest = peeked_size_ - peeked_taken_;
    peeked_taken_ = peeked_size_;
    if (pending_error_ != 0)
        return std::nullopt;
    if (input_ended_)
        return rest;
    struct stat st {};
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && at >= 0) {
        input_ended_ = true;
        // If the peek took 300 bytes of a 1000-byte file and 100 of them were read, rest is 200
        // and the file adds 700, together 900. A file cut shorter than the current place adds 0
        // instead of wrapping round to a huge number.
        return rest + static_cast<std::uint64_t>(std::max<off_t>(st.st_size - at, 0));
    }
    // A pipe: read to its end, a block at a time.
    for (;;) {
        const ssize_t r = read_descriptor(block_, sizeof block_);
        if (r < 0)
            return std::nullopt;
        if (r == 0) {
            input_ended_ = true;
            return rest;
        }
        rest += static_cast<std::uint64_t>(r);
    }
}

// --- archives --------------------------------------------------------------------

// The archive reader's bytes: those looked at first, then the descriptor's.
ssize_t StandardInput::feed_archive(struct archive* a, void* self_pointer, const void** block)
{
    // The reader uses the block after this returns, so it must point into a member buffer, not a
    // local one. A return of 0, which n keeps once the input has ended, tells the reader that the
    // archive is over.
    auto& self = *static_cast<StandardInput*>(self_pointer);
    std::size_t n = 0;
    if (self.peeked_taken_ < self.peeked_size_) {
        *block = self.peeked_ + self.peeked_taken_;
        n = self.peeked_size_ - self.peeked_taken_;
        self.peeked_taken_ = self.peeked_size_;
    } else if (self.pending_error_ != 0) {
        self.library_->set_error(a, self.pending_error_, "%s", std::strerror(self.pending_error_));
        return -1;
    } else if (!self.input_ended_) {
        const ssize_t r = self.read_descriptor(self.block_, sizeof self.block_);
        if (r < 0) {
            // Kept so that fail_in_archive tells the descriptor's error and not the archive
            // reader's version of it.
            self.pending_error_ = errno;
            self.library_->set_error(a, errno, "%s", std::strerror(errno));
            return -1;
        }
        // A stop arrives as 0 bytes, which the reader would take for the end of the archive, so it
        // is turned into an error.
        if (self.stopped_) {
            self.library_->set_error(a, EINTR, "stopped");
            return -1;
        }
        self.input_ended_ = r == 0;
        *block = self.block_;
        n = static_cast<std::size_t>(r);
    }
    self.archive_position_ += static_cast<std::int64_t>(n);
    return static_cast<ssize_t>(n);
}

// Only a file can be sought in (the 7z reader needs it); the bytes looked at are
// then read again from the file.
std::int64_t StandardInput::seek_archive(struct archive* a, void* self_pointer, std::int64_t offset,
                                         int whence)
{
    auto& self = *static_cast<StandardInput*>(self_pointer);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = self.archive_position_;
    } else if (whence == SEEK_END) {
        struct stat st {};
        if (fstat(self.fd_, &st) != 0)
            return ARCHIVE_FATAL;
        // The reader counts from where the archive starts, not from the start of the file. With
        // 5000 bytes and an origin of 200 the end is 4800; an offset of -100 gives target 4700,
        // sought in the file at 4900.
        base = st.st_size - self.origin_;
    }
    const std::int64_t target = base + offset;
    if (target < 0 || ::lseek(self.fd_, self.origin_ + target, SEEK_SET) < 0) {
        self.library_->set_error(a, errno != 0 ? errno : EINVAL, "cannot seek in standard input");
        return ARCHIVE_FATAL;
    }
    // The descriptor now stands at the target, so peeked bytes still waiting would be fed at the
    // wrong place. The end mark is cleared because a seek back from the end makes bytes available
    // again.
    self.peeked_taken_ = self.peeked_size_;
    self.input_ended_ = false;
    self.archive_position_ = target;
    return target;
}

// Each way out on failure leaves member_ at none_left, which keeps later reads and next_stream
// from using the reader. On success member_ is not touched, so it must be before_first on entry.
void StandardInput::open_archive()
{
    std::string why;
    library_ = archive_library(why);
    if (library_ == nullptr) {
        failure_ = archive_read_failure_message(("the archive library cannot be loaded: " + why).c_str());
        member_ = MemberState::none_left;
        return;
    }
    archive_ = library_->read_new();
    const ArchiveLibrary::EnableFunction format = library_->enable(signature_->format_reader);
    const ArchiveLibrary::EnableFunction filter =
        signature_->filter != nullptr ? library_->enable(signature_->filter) : nullptr;
    if (archive_ == nullptr || format == nullptr || (signature_->filter != nullptr && filter == nullptr)) {
        failure_ = archive_read_failure_message("this archive library cannot read it");
        member_ = MemberState::none_left;
        return;
    }
    format(archive_);
    if (filter != nullptr)
        filter(archive_);
    library_->set_callback_data(archive_, this);
    library_->set_read_callback(archive_, feed_archive);
    struct stat st {};
    if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        if (at >= 0) {
            // The peek has moved the descriptor on, so the archive starts that many bytes back: at
            // 700 with 500 peeked, the origin is 200. It is not 0 when the descriptor was handed
            // over part way into a file.
            origin_ = static_cast<std::int64_t>(at) - static_cast<std::int64_t>(peeked_size_);
            library_->set_seek_callback(archive_, seek_archive);
        }
    }
    if (library_->open(archive_) != ARCHIVE_OK) {
        fail_in_archive();
        member_ = MemberState::none_left;
    }
}

bool StandardInput::next_regular_member()
{
    while (member_ != MemberState::none_left) {
        const int r = library_->next_header(archive_, &entry_);
        if (r == ARCHIVE_EOF) {
            member_ = MemberState::none_left;
            break;
        }
        // A header read with a mere warning still gives a usable entry; only worse results end the
        // walk.
        if (r < ARCHIVE_WARN) {
            fail_in_archive();
            member_ = MemberState::none_left;
            break;
        }
        // Directories, links and other entries that are not regular files are passed over.
        if (library_->entry_filetype(entry_) == AE_IFREG) {
            member_ = MemberState::open;
            member_ended_ = false;
            return true;
        }
    }
    return false;
}

// Searches forward only, without regard to case, beginning with the member now open, even if part
// of it was read. When nothing matches the archive is used up, and another search needs
// rewind_archive first.
bool StandardInput::open_member_named(const char* name)
{
    if (!is_archive())
        return false;
    if (member_ == MemberState::before_first)
        next_regular_member();
    while (member_ == MemberState::open) {
        const char* path = library_->entry_pathname(entry_);
        if (path != nullptr && strcasecmp(path, name) == 0)
            return true;
        next_regular_member();
    }
    return false;
}

// Empty when no member is open, and also when the reader has no path for the open one.
std::string StandardInput::member_name() const
{
    if (!is_archive() || member_ != MemberState::open)
        return {};
    const char* path = library_->entry_pathname(entry_);
    return path != nullptr ? path : "";
}

bool StandardInput::pass_over_damaged_member()
{
    // Only damage met by read_member and short of fatal can be passed over, since the reader can
    // then still go on to the next header. A descriptor error or a stop would meet the next member
    // as well.
    if (member_read_result_ >= 0 || member_read_result_ <= ARCHIVE_FATAL || pending_error_ != 0 || stopped_ ||
        archive_ == nullptr)
        return false;
    member_read_result_ = 0;
    failure_.clear();
    member_ = MemberState::open;
    // The damaged member counts as read to its end: read gives 0 until next_stream moves on.
    member_ended_ = true;
    return true;
}

bool StandardInput::rewind_archive()
{
    if (!can_rewind())
        return false;
    if (archive_ != nullptr)
        library_->read_free(archive_);
    archive_ = nullptr;
    entry_ = nullptr;
    // Reset before open_archive, which changes member_ only when it fails; the result below relies
    // on that.
    member_ = MemberState::before_first;
    member_ended_ = false;
    member_read_result_ = 0;
    failure_.clear();
    pending_error_ = 0;
    // The bytes looked at first are handed to the reader again, then the file from
    // just after them.
    if (::lseek(fd_, origin_ + static_cast<std::int64_t>(peeked_size_), SEEK_SET) < 0) {
        fail_reading(errno);
        member_ = MemberState::none_left;
        return false;
    }
    peeked_taken_ = 0;
    input_ended_ = false;
    archive_position_ = 0;
    // open_archive works out origin_ again from the descriptor's place less peeked_size_, so the
    // seek must come before it to arrive at the same origin.
    open_archive();
    return member_ != MemberState::none_left;
}

std::size_t StandardInput::read_member(std::uint8_t* into, std::size_t n)
{
    // The first member opens by itself, so a caller may read without calling next_stream.
    if (member_ == MemberState::before_first)
        next_regular_member();
    if (member_ != MemberState::open || member_ended_)
        return 0;
    // A read that meets damage returns an error and none of the bytes it had
    // unpacked: asked for a block at a time, a damaged member loses little.
    const la_ssize_t r = library_->read_data(archive_, into, std::min(n, archive_block_size));
    if (r < 0) {
        // Kept for pass_over_damaged_member, which judges by it whether the archive can go on.
        member_read_result_ = static_cast<int>(r);
        fail_in_archive();
        member_ = MemberState::none_left;
        return 0;
    }
    member_ended_ = r == 0;
    return static_cast<std::size_t>(r);
}

std::size_t StandardInput::read(std::uint8_t* into, std::size_t n)
{
    // A request for no bytes must not get further, where its result of 0 would be taken for the
    // end of the input.
    if (n == 0)
        return 0;
    return is_archive() ? read_member(into, n) : read_plain(into, n);
}

// Before the first read this opens the first member, and after one the member that follows, so
// calling it early skips nothing. Plain input is a single stream and gives false.
bool StandardInput::next_stream()
{
    return is_archive() && member_ != MemberState::none_left && next_regular_member();
}

} // namespace dos
