/*
 * Appends packet messages as mail to the mailboxes of their conferences. begin_message fills the
 * composer's start, gets the mailbox from the router and opens the filter on the composer, so text
 * runs from feed through filter and composer to the mailbox until the message is ended or
 * abandoned. A vote sets skipping_, which makes those calls do nothing until the next
 * begin_message. finish comes last: it closes the mailboxes and reports what was refused or left
 * out.
 */
#include "packet_log/mailbox_sink.h"

#include "packet_log/header_field.h"
#include "packet_log/mail_address.h"
#include "packet_log/mail_date.h"
#include "packet_log/record_mail_fields.h"
#include "packet_log/mail_text.h"

#include "dos_runtime/fd_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace packet_log {

namespace {

// "out/vert" gives "vert" and a prefix without a slash is taken whole; one that ends in a slash
// gives an empty string.
std::string last_part(const std::string& prefix)
{
    const std::size_t slash = prefix.find_last_of('/');
    return slash == std::string::npos ? prefix : prefix.substr(slash + 1);
}

} // namespace

// domain_ is declared before record_fields_, which is built from it, and that order must stay. The
// failures and side files are not owned and must outlive the sink.
MailboxSink::MailboxSink(const std::string& prefix, LogFailures& failures, PacketSideFiles* side_files,
                         int notes_fd)
    : failures_(failures), router_(prefix, failures, true, true), filter_(failures), side_files_(side_files),
      domain_(board_domain(side_files != nullptr && !side_files->bbs_id().empty() ? side_files->bbs_id()
                                                                                     : last_part(prefix))),
      record_fields_(domain_), notes_fd_(notes_fd)
{
    composer_.use_record_fields(&record_fields_);
}

void MailboxSink::fill_start(const PacketMessage& message, MailStart& start)
{
    if (start.domain.empty())
        start.domain = domain_;
    MailFields& f = start.fields;
    const int conference = message.header.full_conference();
    if (side_files_ == nullptr || !side_files_->has_headers()) {
        // Only the record and the conference's name: the fields are made when they
        // are wanted.
        start.record_only = true;
        // The bytes are copied because the fields are made from them later.
        std::memcpy(start.record.data(), message.header.heading_fields(), start.record.size());
        start.record_conference = conference;
        start.record_offset = message.offset;
        if (side_files_ != nullptr)
            start.conference_name_bytes.assign(side_files_->conference_name(conference));
        else
            start.conference_name_bytes.clear();
        return;
    }
    // The record fills the fields first; values from HEADERS.DAT then replace them only where they
    // are present and readable.
    record_fields_.fill(message.header.heading_fields(), conference, message.offset, f);
    assign_head_text_from_side_file(f.conference_name, side_files_->conference_name(f.conference));
    if (!side_files_->has_headers() || !side_files_->header_fields(message.offset, header_file_fields_))
        return;
    const HeaderFileFields& h = header_file_fields_;
    const std::string& sender = !h.from.empty() ? h.from : h.sender;
    if (!sender.empty()) {
        assign_head_text_from_side_file(f.from_name, sender);
        // The record's address belongs to the name just replaced, so it must not stay beside the
        // new one.
        f.from_address.clear();
        f.from_atoms = -1;
        start.from_fixed = true;
    }
    start.from_given_address = h.sender_net_addr;
    if (!h.to.empty()) {
        assign_head_text_from_side_file(f.to_name, h.to);
        f.to_address.clear();
        f.to_atoms = -1;
        start.to_fixed = true;
    }
    start.to_given_address = h.to_net_addr;
    if (!h.subject.empty()) {
        assign_head_text_from_side_file(f.subject, h.subject);
        f.subject_plain = -1;
        start.subject_fixed = true;
    }
    // A missing or malformed date leaves the record's own in place.
    if (const auto written = date_from_when_written(h.when_written)) {
        f.date = written;
        f.unreadable_date.clear();
    }
    if (std::string id = message_id_from(h.message_id); !id.empty())
        f.message_id = std::move(id);
    if (std::string id = message_id_from(h.in_reply_to); !id.empty())
        f.in_reply_to = std::move(id);
}

void MailboxSink::begin_message(const PacketMessage& message)
{
    skipping_ = message.vote;
    if (skipping_) {
        ++votes_left_out_;
        return;
    }
    // The record's fields are read before any feed.
    fill_start(message, composer_.next_start());
    const LogTarget mailbox = router_.target_for(message.conference);
    // begin_text calls the composer's begin_message at once, so the composer must have its mailbox
    // by then. The filter gets the mailbox's own writable flag: a failed write clears it for the
    // mailbox, not just for this message.
    composer_.begin(mailbox);
    filter_.begin_text(LogTarget{&composer_, mailbox.writable});
}

void MailboxSink::feed(const std::uint8_t* text, std::size_t n)
{
    if (!skipping_)
        filter_.feed(text, n);
}

void MailboxSink::end_message()
{
    // The filter returns true when the log took the message without an error and is still
    // writable, so lost messages are not counted.
    if (!skipping_ && filter_.end_message())
        ++messages_written_;
}

void MailboxSink::abandon_message()
{
    if (!skipping_)
        filter_.abandon_message();
}

void MailboxSink::finish()
{
    router_.close_all();
    failures_.tell_not_written(router_.refused_logs());
    // A negative notes_fd_ means there is nowhere to write notes.
    if (votes_left_out_ > 0 && notes_fd_ >= 0) {
        const std::string line =
            "Vote and poll records, not written as mail: " + std::to_string(votes_left_out_) + "\n";
        dos::write_all(notes_fd_, line.data(), line.size()); // nowhere left to say it
    }
}

} // namespace packet_log
