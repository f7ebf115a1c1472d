#include "packet_log/mailbox_sink.h"

#include "packet_log/heading_fields.h"
#include "packet_log/mail_address.h"
#include "packet_log/mail_date.h"
#include "packet_log/mail_text.h"

#include "dos_runtime/fd_io.h"

#include <string_view>

namespace packet_log {

namespace {

// A header record's field as the heading takes it: up to its last byte that is not
// a space (or a NUL).
std::string_view record_field(const std::uint8_t* fields, std::size_t at, std::size_t width)
{
    const char* p = reinterpret_cast<const char*>(fields) + at;
    while (width > 0 && (p[width - 1] == ' ' || p[width - 1] == '\0'))
        --width;
    return {p, width};
}

// A message number as IDs carry it: digits without leading zeros, or the text as it
// stands.
std::string number_text(std::string_view field)
{
    const std::string text = head_text_from_cp437(field);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return text;
    const std::size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? "0" : text.substr(first);
}

std::string last_part(const std::string& prefix)
{
    const std::size_t slash = prefix.find_last_of('/');
    return slash == std::string::npos ? prefix : prefix.substr(slash + 1);
}

} // namespace

MailboxSink::MailboxSink(const std::string& prefix, LogFailures& failures, PacketSideFiles* side_files,
                         int notes_fd)
    : failures_(failures), router_(prefix, failures, true, true), filter_(failures), side_files_(side_files),
      domain_(board_domain(side_files != nullptr && !side_files->bbs_id().empty() ? side_files->bbs_id()
                                                                                     : last_part(prefix))),
      notes_fd_(notes_fd)
{
}

MailStart MailboxSink::mail_start(const PacketMessage& message)
{
    namespace at = heading_layout;
    const std::uint8_t* record = message.header.heading_fields();
    MailStart start;
    start.domain = domain_;
    MailFields& f = start.fields;
    f.from_name = head_text_from_cp437(record_field(record, at::sender, 25));
    f.to_name = head_text_from_cp437(record_field(record, at::addressee, 25));
    f.subject = head_text_from_cp437(record_field(record, at::subject, 25));
    f.number = number_text(record_field(record, at::number, 7));
    f.conference = message.header.full_conference();
    const std::string_view date = record_field(record, at::date, 8);
    const std::string_view time = record_field(record, at::time, 5);
    f.date = date_from_record(date, time);
    if (!f.date)
        f.unreadable_date = head_text_from_cp437(std::string(date) + " " + std::string(time));
    f.message_id = made_message_id(f.conference, f.number, domain_);
    const std::string reference = number_text(record_field(record, at::reference, 7));
    if (!reference.empty() && reference != "0")
        f.in_reply_to = made_message_id(f.conference, reference, domain_);
    if (side_files_ == nullptr)
        return start;
    f.conference_name = head_text_from_side_file(side_files_->conference_name(f.conference));
    if (!side_files_->has_headers() || !side_files_->header_fields(message.offset, header_file_fields_))
        return start;
    const HeaderFileFields& h = header_file_fields_;
    const std::string& sender = !h.from.empty() ? h.from : h.sender;
    if (!sender.empty()) {
        f.from_name = head_text_from_side_file(sender);
        start.from_fixed = true;
    }
    start.from_given_address = h.sender_net_addr;
    if (!h.to.empty()) {
        f.to_name = head_text_from_side_file(h.to);
        start.to_fixed = true;
    }
    start.to_given_address = h.to_net_addr;
    if (!h.subject.empty()) {
        f.subject = head_text_from_side_file(h.subject);
        start.subject_fixed = true;
    }
    if (const auto written = date_from_when_written(h.when_written)) {
        f.date = written;
        f.unreadable_date.clear();
    }
    if (const std::string id = message_id_from(h.message_id); !id.empty())
        f.message_id = id;
    if (const std::string id = message_id_from(h.in_reply_to); !id.empty())
        f.in_reply_to = id;
    return start;
}

void MailboxSink::begin_message(const PacketMessage& message)
{
    skipping_ = message.vote;
    if (skipping_) {
        ++votes_left_out_;
        return;
    }
    // The record's fields are read before the target is opened (and before any feed).
    MailStart start = mail_start(message);
    const LogTarget mailbox = router_.target_for(message.conference);
    composer_.begin(std::move(start), mailbox);
    filter_.begin_text(LogTarget{&composer_, mailbox.writable});
}

void MailboxSink::feed(const std::uint8_t* text, std::size_t n)
{
    if (!skipping_)
        filter_.feed(text, n);
}

void MailboxSink::end_message()
{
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
    if (votes_left_out_ > 0 && notes_fd_ >= 0) {
        const std::string line =
            "Vote and poll records, not written as mail: " + std::to_string(votes_left_out_) + "\n";
        dos::write_all(notes_fd_, line.data(), line.size()); // nowhere left to say it
    }
}

} // namespace packet_log
