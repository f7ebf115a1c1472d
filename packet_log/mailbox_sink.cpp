#include "packet_log/mailbox_sink.h"

#include "packet_log/header_field.h"
#include "packet_log/heading_fields.h"
#include "packet_log/mail_address.h"
#include "packet_log/mail_date.h"
#include "packet_log/mail_text.h"

#include "dos_runtime/fd_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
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
void assign_number_text(std::string& out, std::string_view field)
{
    assign_head_text_from_cp437(out, field);
    if (out.empty() || out.find_first_not_of("0123456789") != std::string::npos)
        return;
    const std::size_t first = out.find_first_not_of('0');
    out.erase(0, first == std::string::npos ? out.size() - 1 : first);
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

void MailboxSink::take_name(std::string_view raw, std::string& text, std::string& address, int& atoms)
{
    // The slot from the first bytes and the length: eight bytes read at once (the
    // record goes on past the field), those past it masked.
    std::uint64_t first = 0;
    std::memcpy(&first, raw.data(), sizeof first);
    if (raw.size() < sizeof first)
        first &= (std::uint64_t{1} << (8 * raw.size())) - 1;
    const std::size_t slot = static_cast<std::size_t>(((first + raw.size()) * 0x9E3779B97F4A7C15u) >> 58) %
                             known_name_count;
    KnownName& known = known_names_[slot];
    if (!known.used || known.size != raw.size() || std::memcmp(known.raw.data(), raw.data(), raw.size()) != 0) {
        known.used = true;
        known.size = raw.size();
        std::memcpy(known.raw.data(), raw.data(), raw.size());
        assign_head_text_from_cp437(known.text, raw);
        known.address.clear();
        append_made_address(known.address, known.text, domain_);
        known.atoms = plainness(known.text) == Plainness::atoms ? 1 : 0;
    }
    text = known.text;
    address = known.address;
    atoms = known.atoms;
}

void MailboxSink::fill_start(const PacketMessage& message, MailStart& start)
{
    namespace at = heading_layout;
    const std::uint8_t* record = message.header.heading_fields();
    if (start.domain.empty())
        start.domain = domain_;
    MailFields& f = start.fields;
    take_name(record_field(record, at::sender, 25), f.from_name, f.from_address, f.from_atoms);
    take_name(record_field(record, at::addressee, 25), f.to_name, f.to_address, f.to_atoms);
    assign_head_text_from_cp437(f.subject, record_field(record, at::subject, 25));
    f.subject_plain = plainness(f.subject) != Plainness::neither ? 1 : 0;
    assign_number_text(f.number, record_field(record, at::number, 7));
    f.conference = message.header.full_conference();
    const std::string_view date = record_field(record, at::date, 8);
    const std::string_view time = record_field(record, at::time, 5);
    f.date = date_from_record(date, time);
    if (f.date) {
        if (date.size() != last_date_.size() || date != std::string_view(last_date_.data(), last_date_.size())) {
            last_weekday_ = weekday_of(*f.date);
            std::copy(date.begin(), date.end(), last_date_.begin());
        }
        f.date->weekday = last_weekday_;
    } else {
        scratch_.assign(date);
        scratch_ += ' ';
        scratch_ += time;
        assign_head_text_from_cp437(f.unreadable_date, scratch_);
    }
    assign_made_message_id(f.message_id, f.conference, f.number, domain_);
    if (f.message_id.empty()) {
        // A number no ID can carry (blank, or blanks inside): the record's place in
        // MESSAGES.DAT stands in for it, the same for the same packet.
        char offset[24];
        std::snprintf(offset, sizeof offset, "at%llx", static_cast<unsigned long long>(message.offset));
        assign_made_message_id(f.message_id, f.conference, offset, domain_);
    }
    assign_number_text(scratch_, record_field(record, at::reference, 7));
    if (!scratch_.empty() && scratch_ != "0")
        assign_made_message_id(f.in_reply_to, f.conference, scratch_, domain_);
    if (side_files_ == nullptr)
        return;
    assign_head_text_from_side_file(f.conference_name, side_files_->conference_name(f.conference));
    if (!side_files_->has_headers() || !side_files_->header_fields(message.offset, header_file_fields_))
        return;
    const HeaderFileFields& h = header_file_fields_;
    const std::string& sender = !h.from.empty() ? h.from : h.sender;
    if (!sender.empty()) {
        assign_head_text_from_side_file(f.from_name, sender);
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
