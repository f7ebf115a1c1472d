#pragma once
#include "packet_log/message_header.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace packet_log {

// A message as the packet reader hands it on. `header` lies in the input's buffer
// and lasts only until the first feed(): whatever is wanted of it is taken in
// begin_message.
struct PacketMessage {
    HeaderRecord header;
    std::uint64_t offset = 0; // where its header record begins in MESSAGES.DAT
    int conference = 0;       // the number its log or mailbox is named by (folded as the options say)
    bool vote = false;        // a vote or poll record (status 'V'); VOTING.DAT is asked by the sink
};

// Where the packet reader puts the active messages it finds, in packet order: one
// begin_message, its text records in any number of feed() calls (split anywhere),
// then end_message, or abandon_message when a stop signal cut the message short.
// Killed messages and damage never reach it.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void begin_message(const PacketMessage& message) = 0;
    virtual void feed(const std::uint8_t* text, std::size_t n) = 0;
    virtual void end_message() = 0;
    virtual void abandon_message() = 0;
    // After the last message: close what is open.
    virtual void finish() {}
    // The file a conference's messages go to, for the notes ("R00.log").
    virtual std::string destination_name(int conference) const = 0;
    // What such a file is called in the notes.
    virtual bool writes_mailboxes() const { return false; }
    // Whether everything written could be written (the status of the run).
    virtual bool all_written() const { return true; }
    // The messages that went whole into files, as far as is known yet (a write in
    // the background may still fail): for the line about a stopped run.
    virtual std::uint64_t messages_written() const { return 0; }
};

} // namespace packet_log
