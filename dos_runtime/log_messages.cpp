/*
 * Builds the lines that tell on standard error why a log or the input failed, or how a run ended
 * early. The functions only return text and leave the writing to the caller. Those that take an
 * error number end with what system_error_text gives and add no line feed themselves, while the
 * archive, joined-files and stopped-run lines add their own.
 */
#include "dos_runtime/log_messages.h"

#include "dos_runtime/error_text.h"

#include <csignal>

namespace dos {

std::string log_open_failure_message(const std::string& name, int error_number)
{
    return "Unable to open output file '" + name + "': " + system_error_text(error_number);
}

std::string unnamed_log_open_failure_message(int error_number)
{
    return "Unable to open output file: " + system_error_text(error_number);
}

std::string log_write_failure_message(int error_number)
{
    return "Error writing file: " + system_error_text(error_number);
}

std::string input_read_failure_message(int error_number)
{
    return "Error reading standard input: " + system_error_text(error_number);
}

std::string archive_read_failure_message(const char* reader_text)
{
    // Some of the reader's texts end with a line feed of their own: one line, all the same.
    std::string text = reader_text;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return "Error reading the archive on standard input: " + text + "\n";
}

std::string joined_files_message(std::uint64_t files)
{
    return "Files joined on standard input, read one after another: " + std::to_string(files) + "\n";
}

std::string stopped_run_message(int signal, std::uint64_t count, const StoppedRunCount& counted,
                                bool one_left_out)
{
    const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : nullptr;
    // A signal other than the three named is told by its number: 10 reads "Stopped by signal 10:
    // ...".
    const std::string signal_name = name != nullptr ? name : "signal " + std::to_string(signal);
    // Only a count of exactly 1 takes the singular, so 0 reads "0 messages are in the logs".
    return "Stopped by " + signal_name + ": " + std::to_string(count) + " " + (count == 1 ? counted.one : counted.many) +
           (one_left_out ? "; the one being read was left out.\n" : ".\n");
}

} // namespace dos
