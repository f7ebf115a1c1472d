#pragma once
#include "packet_log/message_header.h"
#include "packet_log/packet_input.h"

namespace packet_log {

// Reads the input byte by byte up to the first message header: an active flag
// (0xE1) that is the 122nd to 255th byte after the last line end (0xE3 or line
// feed) or the start of the input, and the 5 bytes after it. The header is the
// last 128 bytes read. Returns false when the input ends first.
bool find_first_header(PacketInput& input, MessageHeader& header);

} // namespace packet_log
