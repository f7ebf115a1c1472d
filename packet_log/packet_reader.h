#pragma once
#include "packet_log/log_failures.h"
#include "packet_log/packet_input.h"

#include <string>

namespace packet_log {

// How the logs are named and written; without options, as the original did.
struct ConversionOptions {
    bool all_conferences = false; // every conference its own log, by its full number
    bool utf8 = false;            // log text in UTF-8 with LF line ends
};

struct PacketRun {
    bool header_found = false; // the search found a message header
    bool logs_written = true;  // every log could be opened and written
};

// Reads a MESSAGES.DAT stream and appends each message to the log of its
// conference, "<prefix>nn.log".
PacketRun convert_packet(PacketInput& input, const std::string& prefix, LogFailures& failures,
                         const ConversionOptions& options = {});

} // namespace packet_log
