#pragma once
#include "packet_log/log_failures.h"

#include <string>

namespace packet_log {

// Reads a MESSAGES.DAT stream from the descriptor and appends each message to the
// log of its conference, "<prefix>nn.log". Returns true when every log could be
// opened and written.
bool convert_packet(int input_fd, const std::string& prefix, LogFailures& failures);

} // namespace packet_log
