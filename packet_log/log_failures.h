#pragma once
#include "dos_runtime/refused_logs.h"

#include <string>

namespace packet_log {

// The messages about logs that the converter gives on standard error, and whether
// any log failed during the run (which makes the run's exit status 3).
class LogFailures {
public:
    // Messages go to the descriptor; -1 keeps them quiet but still counts them.
    explicit LogFailures(int fd = 2) : fd_(fd) {}

    // "Error writing file: <system's text>"
    void write_failed(int error_number);
    // "Unable to open output file '<name>': <system's text>"
    void open_failed(const std::string& name, int error_number);

    // At the end of the run: for each log whose write was refused, how many of its
    // messages it did not take.
    void tell_not_written(const dos::RefusedLogs& refused);

    bool any() const { return any_; }

private:
    void say(const std::string& message);

    int fd_;
    bool any_ = false;
};

} // namespace packet_log
