#include "capture_log/conference_logs.h"

#include <algorithm>
#include <new>
#include <sys/resource.h>

namespace capture_log {

namespace {
// Descriptors left to everything else: the standard streams, the input and what
// the libraries may open.
constexpr rlim_t descriptors_kept_free = 16;
} // namespace

std::size_t ConferenceLogs::open_limit()
{
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return most_open;
    if (limit.rlim_cur <= descriptors_kept_free + 1)
        return 1;
    return static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur - descriptors_kept_free, most_open));
}

ConferenceLogs::ConferenceLogs(std::size_t capacity, std::int32_t largest_conference, bool utf8)
    : capacity_(std::clamp<std::size_t>(capacity, 1, most_open)), utf8_(utf8),
      place_of_(static_cast<std::size_t>(largest_conference) + 1)
{
    static_assert(most_open < 256, "a place and one more fit in a byte");
    places_.reserve(capacity_);
}

ConferenceLogs::Log* ConferenceLogs::find(std::int32_t conference)
{
    if (conference < 0 || static_cast<std::size_t>(conference) >= place_of_.size())
        return nullptr;
    const std::uint8_t place = place_of_[static_cast<std::size_t>(conference)];
    if (place == 0)
        return nullptr;
    Log* log = places_[place - 1u].get();
    log->last_used = ++use_clock_;
    return log;
}

// A small place, made if need be; the large one (made first, and left untouched
// until a log is opened in it) only when no small place is left.
ConferenceLogs::Log* ConferenceLogs::free_place()
{
    if (places_.empty() && make_place(large_buffer_size) == nullptr)
        return nullptr;
    for (std::size_t i = 1; i < places_.size(); ++i) {
        if (places_[i]->conference < 0)
            return places_[i].get();
    }
    if (places_.size() < capacity_) {
        if (Log* made = make_place(small_buffer_size))
            return made;
    }
    Log& large = *places_.front();
    return large.conference < 0 ? &large : nullptr;
}

ConferenceLogs::Log* ConferenceLogs::make_place(std::size_t buffer_size)
{
    // places_ holds room for every place already: only the Log itself is allocated.
    Log* log = new (std::nothrow) Log;
    if (log == nullptr)
        return nullptr;
    places_.push_back(std::unique_ptr<Log>(log));
    log->file.set_buffer_size(buffer_size); // its buffers are allocated when it is opened
    log->file.set_utf8(utf8_);
    log->file.set_refusals(&refused_);
    return log;
}

void ConferenceLogs::grow_if_few_open(Log& log)
{
    if (log.grown || open_count_ > most_open_to_grow || in_large_place(log))
        return;
    // Memory refused leaves the buffer as it was.
    log.file.set_buffer_size(grown_buffer_size);
    log.grown = log.file.current_buffer_size() == grown_buffer_size;
}

ConferenceLogs::Log* ConferenceLogs::least_recently_used()
{
    Log* oldest = nullptr;
    for (const auto& place : places_) {
        if (place->conference >= 0 && (oldest == nullptr || place->last_used < oldest->last_used))
            oldest = place.get();
    }
    return oldest;
}

int ConferenceLogs::open_in(Log& log, std::int32_t conference, const char* name)
{
    if (const int error = log.file.open_append(name))
        return error;
    const auto index = static_cast<std::size_t>(std::find_if(places_.begin(), places_.end(),
                                                             [&](const auto& p) { return p.get() == &log; }) -
                                                places_.begin());
    log.conference = conference;
    log.usable = true;
    log.messages = 0;
    log.last_used = ++use_clock_;
    place_of_[static_cast<std::size_t>(conference)] = static_cast<std::uint8_t>(index + 1);
    ++open_count_;
    // The open file's identity, compared with the other open logs'.
    log.shares_file = false;
    for (const auto& other : places_) {
        if (other.get() != &log && same_file(*other, log)) {
            other->shares_file = true;
            log.shares_file = true;
        }
    }
    return 0;
}

int ConferenceLogs::close(Log& log)
{
    if (log.conference < 0)
        return 0;
    const bool unreported = log.usable;
    const int error = log.file.close();
    if (log.grown) {
        log.file.set_buffer_size(small_buffer_size); // its buffers at that size when next opened
        log.grown = false;
    }
    place_of_[static_cast<std::size_t>(log.conference)] = 0;
    log.conference = -1;
    log.usable = false;
    log.shares_file = false;
    --open_count_;
    return unreported ? error : 0;
}

} // namespace capture_log
