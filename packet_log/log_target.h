#pragma once
#include <cstddef>

namespace packet_log {

// Somewhere a message's log text can be appended to: a conference log on disk, or
// memory in the tests.
class LogWriter {
public:
    virtual ~LogWriter() = default;
    // Appends n bytes, NUL bytes included. Returns 0, or the error number of a failure
    // (now or earlier: once a log has failed it takes nothing more).
    virtual int write(const char* text, std::size_t n) = 0;
    // Appends n bytes that are UTF-8 or ASCII already (a mail head), as they are.
    // Returns as write does.
    virtual int write_as_is(const char* text, std::size_t n) { return write(text, n); }
    // What is written between the two reaches the log whole, with no other run's
    // text inside it. end_message returns as write does.
    virtual void begin_message() {}
    virtual int end_message() { return 0; }
    // Gives up the message begun: none of it is kept.
    virtual void abandon_message() {}
};

// The log a message goes to, as its slot hands it to the filter: the open log (or
// none) and the slot's `writable` flag, which the filter clears when a write fails.
struct LogTarget {
    LogWriter* log = nullptr;
    bool* writable = nullptr;

    bool can_write() const { return log != nullptr && writable != nullptr && *writable; }
};

} // namespace packet_log
