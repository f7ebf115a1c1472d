#pragma once
#include "packet_log/log_failures.h"
#include "packet_log/log_router.h"
#include "packet_log/mail_composer.h"
#include "packet_log/message_filter.h"
#include "packet_log/message_sink.h"
#include "packet_log/packet_side_files.h"
#include "packet_log/record_mail_fields.h"

#include <array>
#include <cstdint>
#include <string>

namespace packet_log {

// The messages as mail, appended to their conferences' mailboxes ("<prefix>nn.mbox"):
// each message's text through the text filter as a UTF-8 log has it, under a mail
// head made from HEADERS.DAT, the header lines at the start of the text and the
// header record, best first. Vote and poll records are left out and counted.
class MailboxSink final : public MessageSink {
public:
    // `side_files` (or nullptr) gives the board's ID, the conferences' names and
    // HEADERS.DAT. Without a board ID, the last part of the prefix stands for it.
    MailboxSink(const std::string& prefix, LogFailures& failures, PacketSideFiles* side_files, int notes_fd);

    void begin_message(const PacketMessage& message) override;
    void feed(const std::uint8_t* text, std::size_t n) override;
    void end_message() override;
    void abandon_message() override;
    // Closes the mailboxes and tells how many vote and poll records were left out.
    void finish() override;
    std::string destination_name(int conference) const override { return router_.log_name(conference); }
    bool writes_mailboxes() const override { return true; }
    bool all_written() const override { return !failures_.any(); }
    std::uint64_t messages_written() const override
    {
        return messages_written_ - router_.refused_logs().taken_then_lost();
    }

    std::uint64_t votes_left_out() const { return votes_left_out_; }

private:
    // Fills the composer's start for the message.
    void fill_start(const PacketMessage& message, MailStart& start);

    LogFailures& failures_;
    LogRouter router_;
    MessageFilter filter_;
    MailComposer composer_;
    PacketSideFiles* side_files_;
    HeaderFileFields header_file_fields_;
    std::string domain_;
    RecordMailFields record_fields_;
    int notes_fd_;
    bool skipping_ = false; // the message begun is a vote
    std::uint64_t votes_left_out_ = 0;
    std::uint64_t messages_written_ = 0;
};

} // namespace packet_log
