#pragma once
#include "packet_log/conference_log.h"
#include "packet_log/log_failures.h"
#include "packet_log/log_target.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

namespace packet_log {

// One of the four open-log places.
struct LogSlot {
    std::int32_t conference = -1; // -1: never assigned
    ConferenceLog log;
    bool writable = false;        // the log is open and no write to it has failed
    std::uint32_t last_use = 0;   // 0: never used
};

// Chooses the log of each message's conference, keeping at most four logs open
// and giving up the least recently used one when a fifth conference comes.
class LogRouter {
public:
    static constexpr int slot_count = 4;
    static constexpr int conference_count = 65536; // the header's 16-bit number

    // Logs in UTF-8 when `utf8` is set, DOS text otherwise; with `mailboxes`,
    // conference mailboxes ("%s%02d.mbox") instead.
    LogRouter(std::string prefix, LogFailures& failures, bool utf8 = false, bool mailboxes = false);
    ~LogRouter() { close_all(); }
    LogRouter(const LogRouter&) = delete;
    LogRouter& operator=(const LogRouter&) = delete;

    // The log for a message of this conference (0 to 65535), opened if need be.
    LogTarget target_for(int conference);

    // Closes every open log, slots 0 to 3 in order.
    void close_all();

    // "%s%02d.log": the prefix, the conference in at least two digits, ".log"
    // (".mbox" for mailboxes).
    std::string log_name(int conference) const;

    // The logs whose write was refused: each takes no more text in the run, also
    // when it is opened again in another slot, and counts the messages it did not
    // take.
    const dos::RefusedLogs& refused_logs() const { return refused_; }

private:
    LogSlot& choose_slot(int conference);
    void close_slot(LogSlot& slot);

    std::string prefix_;
    LogFailures& failures_;
    std::array<LogSlot, slot_count> slots_;
    bool utf8_;
    bool mailboxes_;
    std::uint32_t use_clock_ = 0;
    std::bitset<conference_count> open_failure_reported_;
    dos::RefusedLogs refused_;
};

} // namespace packet_log
