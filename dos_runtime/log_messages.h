#pragma once
#include <cstdint>
#include <string>

namespace dos {

// The messages the three log converters give on standard error about their logs and
// their input, each ending with the system's text for the error.

// "Unable to open output file '<name>': <system's text>"
std::string log_open_failure_message(const std::string& name, int error_number);
// "Unable to open output file: <system's text>" (PROVISK, whose one log is named on
// its command line)
std::string unnamed_log_open_failure_message(int error_number);
// "Error writing file: <system's text>"
std::string log_write_failure_message(int error_number);
// "Error reading standard input: <system's text>"
std::string input_read_failure_message(int error_number);
// "Error reading the archive on standard input: <the archive reader's text>"
std::string archive_read_failure_message(const char* reader_text);
// Text-mode input held files joined end to end, each ending at its end-of-file mark.
std::string joined_files_message(std::uint64_t files);

// What is counted in the line about a stopped run, in the singular and the plural:
// {"message is in the logs", "messages are in the logs"}.
struct StoppedRunCount {
    const char* one;
    const char* many;
};
inline constexpr StoppedRunCount messages_in_the_logs = {"message is in the logs", "messages are in the logs"};
inline constexpr StoppedRunCount lines_in_the_log = {"line is in the log", "lines are in the log"};
inline constexpr StoppedRunCount messages_in_the_listing = {"message is in the listing",
                                                            "messages are in the listing"};
inline constexpr StoppedRunCount messages_in_the_mailboxes = {"message is in the mailboxes",
                                                              "messages are in the mailboxes"};

// "Stopped by SIGTERM: 12 messages are in the logs; the one being read was left out."
// (the last part only when the stop cut one).
std::string stopped_run_message(int signal, std::uint64_t count, const StoppedRunCount& counted,
                                bool one_left_out);

} // namespace dos
