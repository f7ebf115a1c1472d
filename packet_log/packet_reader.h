#pragma once
#include "packet_log/log_failures.h"
#include "packet_log/packet_input.h"

#include <string>

namespace packet_log {

struct PacketRun {
    bool header_found = false; // the search found a message header
    bool logs_written = true;  // every log could be opened and written
};

// Reads a MESSAGES.DAT stream and appends each message to the log of its
// conference, "<prefix>nn.log".
PacketRun convert_packet(PacketInput& input, const std::string& prefix, LogFailures& failures);

} // namespace packet_log
