#pragma once
#include "packet_log/packet_reader.h"

#include <string>

namespace packet_log {

inline constexpr int status_terminal_input = 1;    // as a wrong command line
inline constexpr int status_input_or_log_failed = 3;
inline constexpr int status_no_messages_member = 4; // an archive without MESSAGES.DAT
inline constexpr int status_bytes_passed_over = 5;  // bytes that are no message, nor padding

// The conversion of what stands on the descriptor (standard input): a MESSAGES.DAT
// stream, or an archive holding one (a QWK packet). Says on standard error what went
// wrong with the input, and returns the exit status: 0, or one of the above
// (3 before 5).
int convert_packet_on(int input_fd, const std::string& prefix, const ConversionOptions& options);

} // namespace packet_log
