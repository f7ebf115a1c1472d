#pragma once
#include "packet_log/message_sink.h"
#include "packet_log/packet_side_files.h"

#include <cstdint>
#include <memory>
#include <string>

namespace packet_log {

// What --list prints in place of writing the messages: for each conference that
// holds messages, in number order, a line of four fields separated by tabs (the
// number, its messages, the log or mailbox a conversion would append them to, its
// name from CONTROL.DAT or "-"), then a line of totals. Vote and poll records are no
// messages here: they are counted apart.
class ConferenceListing final : public MessageSink {
public:
    ConferenceListing(std::string prefix, bool mailboxes, const PacketSideFiles& side_files);

    void begin_message(const PacketMessage& message) override;
    void feed(const std::uint8_t*, std::size_t) override {}
    void end_message() override {}
    void abandon_message() override;
    std::string destination_name(int conference) const override;
    bool writes_mailboxes() const override { return mailboxes_; }
    // The messages listed (for the line about a stopped run).
    std::uint64_t messages_written() const override { return message_total_; }

    // The listing, with the killed messages the reader skipped in its totals.
    std::string text(std::uint64_t killed_skipped) const;

private:
    static constexpr int conference_count = 65536;

    std::string prefix_;
    bool mailboxes_;
    const PacketSideFiles& side_files_;
    std::unique_ptr<std::uint32_t[]> messages_; // by conference
    std::uint64_t message_total_ = 0;
    std::uint64_t vote_total_ = 0;
    int last_conference_ = -1; // of the message begun; -1 for a vote record
};

// A name as a terminal that speaks UTF-8 shows it: kept when it is UTF-8, read as
// code page 437 otherwise; tabs and other control bytes become spaces.
std::string name_for_terminal(std::string_view name);

} // namespace packet_log
