#pragma once
#include "packet_log/log_target.h"

#include "dos_runtime/dos_text_log.h"

namespace packet_log {

// A conference log file on disk: a DOS text log opened for appending, or a
// conference mailbox, kept under the same rules.
class ConferenceLog : public LogWriter {
public:
    // Opens the log for appending, its text written in UTF-8 when `utf8` is set; as a
    // mailbox (UTF-8, a final 0x1A left alone) when `mailbox` is. A file among the
    // refused logs takes no text.
    int open_append(const char* path, bool utf8, bool mailbox, dos::RefusedLogs* refusals)
    {
        file_.set_utf8(utf8);
        file_.set_mailbox(mailbox);
        file_.set_refusals(refusals);
        return file_.open_append(path);
    }
    bool is_open() const { return file_.is_open(); }
    int close() { return file_.close(); }

    int write(const char* text, std::size_t n) override
    {
        return file_.write(text, n) ? 0 : file_.error_number();
    }
    int write_as_is(const char* text, std::size_t n) override
    {
        return file_.write_as_is(text, n) ? 0 : file_.error_number();
    }
    void begin_message() override { file_.begin_message(); }
    int end_message() override { return file_.end_message() ? 0 : file_.error_number(); }
    void abandon_message() override { file_.abandon_message(); }

private:
    dos::DosTextLog file_;
};

} // namespace packet_log
