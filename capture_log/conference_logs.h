#pragma once
#include "dos_runtime/dos_text_log.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace capture_log {

// The conference logs a run keeps open, so that a change of conference costs no
// system call: at most `capacity` of them, each with a buffer of its own. When a
// log must be opened and every place is taken, the least recently used log is
// closed (and so hands its text over).
//
// One place has a large buffer, the others a small one, so that a hundred open logs
// take little memory while a log that gets long runs of messages is written in
// large pieces: a log is opened in a small place, and moved to the large one
// (closed and opened again) when it is asked to. The large place takes a log that
// was not asked for only when no small place is left, so that a capture that
// changes conference at nearly every message never touches its memory.
//
// While only a few logs are open, a log in a small place that has had a number of
// messages since it was opened has its buffers grown where it stands (no close), so
// that a capture that goes round a few conferences, none of them for long, is still
// written in large pieces, each waking the background writer once. At most
// `most_open_to_grow` logs can be grown, so the memory stays small however many
// conferences a capture has; a grown place is small again when its log is closed.
//
// Two conference names may be one file (links): such logs know it from the device
// and inode of their open descriptors, and before text goes to one of them the
// others end their open message and hand their text over, so that the file
// receives its messages in input order and no log waits on another's lock.
//
// Each log's buffers are allocated at its place's size when it is opened; when
// memory is refused, the least recently used log is closed and the open tried once
// more, as when the system has no descriptor left.
class ConferenceLogs {
public:
    static constexpr std::size_t most_open = 128;
    // The large place's buffer, and the others': a small log's two buffers (allocated
    // together, with the allocator's own bytes) fit in three pages of memory, so that
    // a hundred of them take little.
    static constexpr std::size_t large_buffer_size = dos::DosTextLog::buffer_size;
    static constexpr std::size_t small_buffer_size = (3 * 4096 - 256) / 2;
    static constexpr std::size_t grown_buffer_size = 131072;
    static constexpr std::size_t most_open_to_grow = 4;
    static constexpr std::uint32_t messages_before_growing = 16;

    // most_open, or fewer when the limit on open files leaves less room.
    static std::size_t open_limit();

    struct Log {
        std::int32_t conference = -1;
        bool usable = false;      // open, and no failure of its text met so far
        bool shares_file = false; // another open log was found to be the same file
        bool grown = false;       // its buffers grown in a small place
        std::uint32_t messages = 0; // begun in it since it was opened
        std::uint64_t last_used = 0;
        dos::DosTextLog file; // its buffers allocated apart, at its place's size
    };

    // Conferences 0 to `largest_conference` may have a log.
    ConferenceLogs(std::size_t capacity, std::int32_t largest_conference, bool utf8);
    ConferenceLogs(const ConferenceLogs&) = delete;
    ConferenceLogs& operator=(const ConferenceLogs&) = delete;

    std::size_t capacity() const { return capacity_; }
    std::size_t open_count() const { return open_count_; }

    // The open log of the conference, made the most recently used; none when it is
    // not open.
    Log* find(std::int32_t conference);

    // Opens (or creates) the conference's log, closing the least recently used one
    // first when every place is taken (also when the system has no descriptor left
    // while others are open). Returns 0 and sets `opened`, or the open's error
    // number. Every failure met at a close on the way goes to `closed_failure`.
    template <typename Report>
    int open(std::int32_t conference, const char* name, Log*& opened, Report&& closed_failure);

    // Moves the log to the large place, if it is not there, closing the log there
    // first; `name` is its file's. Returns 0, or the error number of the open, the
    // log then being closed. Every failure met at a close goes to `closed_failure`.
    template <typename Report>
    int move_to_large_place(Log*& log, const char* name, Report&& closed_failure);
    bool in_large_place(const Log& log) const { return !places_.empty() && places_.front().get() == &log; }

    // A message begins in the log: it may be grown.
    void begin_message(Log& log)
    {
        if (++log.messages == messages_before_growing)
            grow_if_few_open(log);
    }

    // Before text goes to `log`: the other open logs of its file hand theirs over.
    template <typename Report>
    void hand_over_others_of_its_file(Log& log, Report&& failure);

    // Closes the log. Returns the error number of a failure it met that was not
    // reported yet (it was still usable), or 0.
    int close(Log& log);

    // Closes every open log, in the order of their conference numbers.
    template <typename Report>
    void close_all(Report&& failure);

    // The logs whose write was refused: each takes no more text in the run, also when
    // it is opened again, and counts the messages it did not take.
    const dos::RefusedLogs& refused_logs() const { return refused_; }

private:
    void grow_if_few_open(Log& log);
    Log* free_place();
    Log* make_place(std::size_t buffer_size); // nullptr when memory is refused
    int open_in(Log& log, std::int32_t conference, const char* name);
    Log* least_recently_used();
    // Whether an open log is the file `log` has open (by device and inode).
    static bool same_file(const Log& other, const Log& log)
    {
        return other.conference >= 0 && other.file.device() == log.file.device() &&
               other.file.inode() == log.file.inode();
    }

    std::size_t capacity_;
    bool utf8_;
    std::size_t open_count_ = 0;
    std::uint64_t use_clock_ = 0;
    std::vector<std::unique_ptr<Log>> places_;  // made as they are first needed
    std::vector<std::uint8_t> place_of_;       // per conference: its place + 1, or 0
    dos::RefusedLogs refused_;
};

template <typename Report>
int ConferenceLogs::open(std::int32_t conference, const char* name, Log*& opened, Report&& closed_failure)
{
    opened = nullptr;
    Log* place = free_place();
    if (place == nullptr && open_count_ > 0) {
        place = least_recently_used();
        if (const int error = close(*place))
            closed_failure(error);
    }
    if (place == nullptr)
        return ENOMEM; // not even a place could be had
    int error = open_in(*place, conference, name);
    if ((error == EMFILE || error == ENFILE || error == ENOMEM) && open_count_ > 0) {
        // The descriptors or the memory went elsewhere: one log fewer open, and once
        // more, in the place just given up when memory was short (its buffers are
        // there already).
        Log* oldest = least_recently_used();
        if (const int closed = close(*oldest))
            closed_failure(closed);
        if (error == ENOMEM)
            place = oldest;
        error = open_in(*place, conference, name);
    }
    if (error == 0)
        opened = place;
    return error;
}

template <typename Report>
int ConferenceLogs::move_to_large_place(Log*& log, const char* name, Report&& closed_failure)
{
    if (in_large_place(*log))
        return 0;
    const std::int32_t conference = log->conference;
    Log& large = *places_.front();
    if (!large.file.prepare_buffers())
        return 0; // no memory for the large buffers: the log stays where it is
    if (const int error = close(large))
        closed_failure(error);
    if (const int error = close(*log))
        closed_failure(error);
    log = nullptr;
    const int error = open_in(large, conference, name);
    if (error == 0)
        log = &large;
    return error;
}

template <typename Report>
void ConferenceLogs::hand_over_others_of_its_file(Log& log, Report&& failure)
{
    if (!log.shares_file)
        return;
    for (const auto& other : places_) {
        if (other.get() == &log || !same_file(*other, log))
            continue;
        // A message left open there has ended: a new one begins in this log. Its end
        // also lets go of the lock it may hold, which this log's writes would wait on.
        other->file.end_message();
        if (!other->file.flush() && other->usable) {
            other->usable = false;
            failure(other->file.error_number());
        }
    }
}

template <typename Report>
void ConferenceLogs::close_all(Report&& failure)
{
    while (open_count_ > 0) {
        Log* first = nullptr;
        for (const auto& place : places_) {
            if (place->conference >= 0 && (first == nullptr || place->conference < first->conference))
                first = place.get();
        }
        if (const int error = close(*first))
            failure(error);
    }
}

} // namespace capture_log
