#include "packet_log/log_router.h"

#include "dos_runtime/conference_log_name.h"

#include <utility>

namespace packet_log {

LogRouter::LogRouter(std::string prefix, LogFailures& failures, bool utf8, bool mailboxes)
    : prefix_(std::move(prefix)), failures_(failures), utf8_(utf8), mailboxes_(mailboxes)
{
}

std::string LogRouter::log_name(int conference) const
{
    return mailboxes_ ? dos::conference_mailbox_name(prefix_, conference)
                      : dos::conference_log_name(prefix_, conference);
}

void LogRouter::close_slot(LogSlot& slot)
{
    if (!slot.log.is_open())
        return;
    const int err = slot.log.close();
    // A failure the filter has already reported cleared `writable`; only what the
    // last buffered bytes met at the close is new.
    if (err != 0 && slot.writable)
        failures_.write_failed(err);
    slot.writable = false;
}

LogSlot& LogRouter::choose_slot(int conference)
{
    for (LogSlot& slot : slots_)
        if (slot.conference == conference)
            return slot;
    // Least recently used; ties (and never-used slots) go to the lowest number.
    LogSlot* chosen = &slots_[0];
    for (int i = 1; i < slot_count; ++i)
        if (slots_[i].last_use < chosen->last_use)
            chosen = &slots_[i];
    close_slot(*chosen);
    chosen->conference = conference;
    return *chosen;
}

LogTarget LogRouter::target_for(int conference)
{
    LogSlot& slot = choose_slot(conference);
    slot.last_use = ++use_clock_;
    if (!slot.log.is_open()) {
        const std::string name = log_name(conference);
        const int err = slot.log.open_append(name.c_str(), utf8_, mailboxes_, &refused_);
        slot.writable = err == 0;
        // Reported once per conference; the open is tried again at its next message.
        const auto reported = static_cast<std::size_t>(conference);
        if (err != 0 && !open_failure_reported_.test(reported)) {
            failures_.open_failed(name, err);
            open_failure_reported_.set(reported);
        }
    }
    return LogTarget{&slot.log, &slot.writable};
}

void LogRouter::close_all()
{
    for (LogSlot& slot : slots_)
        close_slot(slot);
}

} // namespace packet_log
