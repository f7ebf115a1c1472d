#pragma once
#include "packet_log/log_failures.h"
#include "packet_log/message_sink.h"
#include "packet_log/packet_input.h"
#include "packet_log/packet_side_files.h"

#include <cstdint>
#include <string>

namespace packet_log {

// How the logs are named and written; without options, as the original did.
struct ConversionOptions {
    bool all_conferences = false; // every conference its own log, by its full number
    bool utf8 = false;            // log text in UTF-8 with LF line ends
    bool list = false;            // only list the conferences and their counts: no file written
    bool mbox = false;            // mailboxes "<prefix>nn.mbox" instead of logs
};

struct PacketRun {
    bool header_found = false; // the search found a message header
    bool logs_written = true;  // every log could be opened and written
    bool bytes_lost = false;   // bytes that are not padding were passed over (or held no message)
    std::uint64_t messages_written = 0; // messages that went whole into the files
    bool message_cut_by_stop = false;  // a stop signal came inside a message's text
    std::uint64_t killed_skipped = 0;
};

// The side members a run with these options reads.
SideMembersWanted side_members_for(const ConversionOptions& options);

// Reads a MESSAGES.DAT stream to its end and hands each active message to the sink,
// numbered by its conference as the options fold it. A killed message is skipped
// whole; any other record where a header should be starts the header search again,
// and the stretch passed over is told on `notes_fd` (-1: nowhere), as are the counts
// at the end. With side files, VOTING.DAT also marks votes.
PacketRun read_packet_messages(PacketInput& input, MessageSink& sink, const ConversionOptions& options = {},
                               int notes_fd = -1, PacketSideFiles* side_files = nullptr);

// The same, appending each message to the log of its conference, "<prefix>nn.log".
PacketRun convert_packet(PacketInput& input, const std::string& prefix, LogFailures& failures,
                         const ConversionOptions& options = {}, int notes_fd = -1);

} // namespace packet_log
