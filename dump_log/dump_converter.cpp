#include "dump_log/dump_converter.h"

#include "dump_log/dump_line.h"

namespace dump_log {

namespace {

constexpr char separator[] = "[---]\n\n";

// The lines come from a list in the tests and straight from the text input in the
// program, where its next_line is inlined.
template <typename Lines>
class DumpConverter {
public:
    DumpConverter(Lines& input, dos::DosTextLog& log, const WriteFailureReport& report)
        : input_(input), log_(log), report_(report)
    {
    }

    DumpRun run()
    {
        while (state_ != DumpState::Closing) {
            line_ = input_.next_line();
            if (line_.size == 0)
                break; // the input ended while seeking: nothing is written
            if (state_ == DumpState::Seeking && is_message_header(line_.text, line_.size))
                copy();
        }
        if (state_ == DumpState::Closing)
            run_.separator_taken = write_or_report(separator, sizeof separator - 1);
        const int close_error = log_.close();
        if (close_error != 0 && !run_.write_failed) {
            run_.write_failed = true;
            report_(close_error);
        }
        return run_;
    }

private:
    // From the header line on, every line until the input ends or a write fails.
    void copy()
    {
        state_ = DumpState::Copying;
        run_.header_found = true;
        std::size_t previous_length = 0;
        bool last_write_ok = true;
        do {
            const LongLine long_line = classify_long_line(line_);
            if (long_line.applies) {
                if (long_line.seen_by)
                    continue; // dropped without touching the run of blank lines
                last_write_ok = write_line_or_report(line_.text, long_line.length);
                previous_length = long_line.length;
                continue;
            }
            if (is_seen_by_line(line_.text, line_.size))
                continue;
            const std::size_t content = content_length(line_);
            if (previous_length != 0 || content != 0)
                last_write_ok = write_line_or_report(line_.text, content);
            previous_length = content;
        } while ((line_ = input_.next_line()).size != 0 && last_write_ok);
        state_ = DumpState::Closing;
    }

    // Each line (and the separator) reaches the log whole, with no other run's text
    // inside it.
    bool write_or_report(const char* text, std::size_t n)
    {
        log_.begin_message();
        log_.write(text, n);
        if (log_.end_message())
            return true;
        run_.write_failed = true;
        report_(log_.error_number());
        return false;
    }

    bool write_line_or_report(const char* text, std::size_t n)
    {
        if (log_.write_line_message(text, n)) {
            ++run_.lines_logged;
            return true;
        }
        run_.write_failed = true;
        report_(log_.error_number());
        return false;
    }

    Lines& input_;
    dos::DosTextLog& log_;
    const WriteFailureReport& report_;
    DumpState state_ = DumpState::Seeking;
    DumpRun run_;
    dos::TextLine line_;
};

} // namespace

DumpRun convert_dump(dos::LineSource& input, dos::DosTextLog& log,
                     const WriteFailureReport& report)
{
    DumpConverter<dos::LineSource> converter(input, log, report);
    return converter.run();
}

DumpRun convert_dump(dos::TextLineInput& input, dos::DosTextLog& log,
                     const WriteFailureReport& report)
{
    DumpConverter<dos::TextLineInput> converter(input, log, report);
    return converter.run();
}

} // namespace dump_log
