#pragma once
#include "packet_log/log_failures.h"

#include <string>

namespace packet_log {

// How the logs are named and written; without options, as the original did.
struct ConversionOptions {
    bool all_conferences = false; // every conference its own log, by its full number
    bool utf8 = false;            // log text in UTF-8 with LF line ends
};

// Reads a MESSAGES.DAT stream from the descriptor and appends each message to the
// log of its conference, "<prefix>nn.log". Returns true when every log could be
// opened and written.
bool convert_packet(int input_fd, const std::string& prefix, LogFailures& failures,
                    const ConversionOptions& options = {});

} // namespace packet_log
