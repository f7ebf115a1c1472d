/*
 * Counts a log failure and then writes its message to the descriptor, while the closing report of
 * refused logs is written without touching the failure flag.
 */
#include "packet_log/log_failures.h"

#include "dos_runtime/log_messages.h"
#include "dos_runtime/fd_io.h"

namespace packet_log {

void LogFailures::say(const std::string& message)
{
    // Set before the descriptor is looked at, so that a quiet run counts the failure too.
    any_ = true;
    if (fd_ >= 0)
        dos::write_all(fd_, message.data(), message.size()); // nowhere left to report to
}

void LogFailures::write_failed(int error_number)
{
    say(dos::log_write_failure_message(error_number));
}

void LogFailures::open_failed(const std::string& name, int error_number)
{
    say(dos::log_open_failure_message(name, error_number));
}

} // namespace packet_log

namespace packet_log {

void LogFailures::tell_not_written(const dos::RefusedLogs& refused)
{
    const std::string lines = refused.report("message");
    if (fd_ >= 0 && !lines.empty())
        dos::write_all(fd_, lines.data(), lines.size());
}

} // namespace packet_log
