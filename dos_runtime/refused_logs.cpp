/*
 * Keeps a record of each log file given up during a run and turns the counts into the closing
 * report. Records are found by a scan over device and inode and are not removed, so a pointer from
 * find or remember stays good while later ones are added.
 */
#include "dos_runtime/refused_logs.h"

#include <new>

namespace dos {

RefusedLogs::Log* RefusedLogs::find(dev_t device, ino_t inode)
{
    for (Log& log : logs_)
        if (log.device == device && log.inode == inode)
            return &log;
    return nullptr;
}

RefusedLogs::Log* RefusedLogs::remember(dev_t device, ino_t inode, const char* name)
{
    // A file already known keeps its first name and its counts.
    if (Log* known = find(device, inode))
        return known;
    try {
        logs_.push_back(Log{device, inode, name, 0, 0, false});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &logs_.back();
}

std::string RefusedLogs::report(const char* unit) const
{
    std::string text;
    for (const Log& log : logs_) {
        // Logs given up for a stop are left out here, yet taken_then_lost still counts theirs.
        if (log.not_written == 0 || log.stopped)
            continue;
        text += log.name + ": " + std::to_string(log.not_written) + " " + unit +
                (log.not_written == 1 ? "" : "s") + " not written after the refused write\n";
    }
    return text;
}

std::uint64_t RefusedLogs::taken_then_lost() const
{
    std::uint64_t count = 0;
    for (const Log& log : logs_)
        count += log.taken_then_lost;
    return count;
}

} // namespace dos
