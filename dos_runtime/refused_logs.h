#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <sys/types.h>

namespace dos {

// The log files of one run whose write was refused, known by device and inode, so
// that such a file takes no more text in the run, also when it is opened again
// (under another name, or after it was closed to make room): a log that lacks a
// message in the middle would show no sign of where. What each of them did not take
// is counted, to be told at the end. A file whose lock a stop signal gave up waiting
// for is kept the same way, for the same reason, but it is no failure: its count
// only corrects the number of messages the run says it wrote.
class RefusedLogs {
public:
    struct Log {
        dev_t device = 0;
        ino_t inode = 0;
        std::string name;                // as it was opened when its write was refused
        std::uint64_t not_written = 0;   // messages given to it that did not reach it
        std::uint64_t taken_then_lost = 0; // of those, the ones told as written when handed over
        bool stopped = false;            // given up for a stop, not refused
    };

    // The log of this file, or none.
    Log* find(dev_t device, ino_t inode);
    bool empty() const { return logs_.empty(); }
    // The log of this file, remembered now if it was not; none when memory is refused
    // (the file is then only kept from text while it stays open).
    Log* remember(dev_t device, ino_t inode, const char* name);

    // One line for each log that did not take some of its messages, in the order
    // their writes were refused: "<name>: <n> <unit>s not written after the refused
    // write" (the unit in the singular for one).
    std::string report(const char* unit) const;

    // The messages counted as written when they were handed over (end_message
    // returned true) that never reached their files: given up for a stop while
    // waiting for a lock, or still buffered when a write was refused.
    std::uint64_t taken_then_lost() const;

private:
    std::deque<Log> logs_; // a remembered log stays where it is
};

} // namespace dos
