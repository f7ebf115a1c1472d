/*
 * Streams one message into a mailbox log with its head in front, though the text that may change
 * the head arrives afterwards. The caller fills the start from next_start(), calls begin(), then
 * passes text to write() and closes with end_message(). write() gathers bytes in held_ until
 * take_header_lines() finds where the body begins; write_head() then settles the fields, and later
 * text goes straight through the quoting. The first error sticks in error_ and stops further body
 * text.
 */
#include "packet_log/mail_composer.h"

#include "packet_log/mail_address.h"
#include "packet_log/mail_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace packet_log {

namespace {
constexpr std::string_view to_line = "To: ";
constexpr std::string_view from_line = "From: ";
constexpr std::string_view subject_line = "Subject: ";

bool starts_with(std::string_view line, std::string_view prefix)
{
    return line.substr(0, prefix.size()) == prefix;
}
} // namespace

// The record, its conference and offset, and the conference name's bytes keep their old values.
// They are read while record_only is set, so whoever sets it fills them all anew.
void MailStart::clear()
{
    fields.clear();
    from_given_address.clear();
    to_given_address.clear();
    from_fixed = false;
    to_fixed = false;
    subject_fixed = false;
    record_only = false;
}

void MailComposer::fill_fields()
{
    if (!start_.record_only)
        return;
    // Dropped first, so a second call leaves alone fields that header lines have changed since.
    start_.record_only = false;
    record_fields_->fill(start_.record.data(), start_.record_conference, start_.record_offset, start_.fields);
    if (!start_.conference_name_bytes.empty())
        assign_head_text_from_side_file(start_.fields.conference_name, start_.conference_name_bytes);
}

void MailComposer::begin(LogTarget mailbox)
{
    mailbox_ = mailbox;
    held_size_ = 0;
    body_start_ = 0;
    head_written_ = false;
    quoting_.begin();
    error_ = 0;
}

void MailComposer::begin_message()
{
    if (mailbox_.log)
        mailbox_.log->begin_message();
}

void MailComposer::abandon_message()
{
    if (mailbox_.log)
        mailbox_.log->abandon_message();
}

void MailComposer::keep_error(int error)
{
    if (error_ == 0)
        error_ = error;
}

bool MailComposer::take_header_lines(std::string_view text, bool no_more)
{
    // An earlier call may have taken lines already; the empty line after them must still be
    // recognised.
    bool any_taken = body_start_ > 0;
    for (;;) {
        const std::string_view rest = text.substr(body_start_);
        const std::size_t end = rest.find('\n');
        // A line without its line feed may still grow into a header line, so wait for more. With
        // nothing to follow, it counts as body, even "To: Bob".
        if (end == std::string_view::npos)
            return no_more;
        const std::string_view line = rest.substr(0, end);
        MailFields& f = start_.fields;
        // The record's fields must be in place before a line replaces one of them; filled later,
        // they would overwrite it.
        if (starts_with(line, to_line) || starts_with(line, from_line) || starts_with(line, subject_line))
            fill_fields();
        if (starts_with(line, to_line)) {
            if (!start_.to_fixed) {
                assign_head_text_from_cp437(f.to_name, line.substr(to_line.size()));
                // Address and atom flag belonged to the old name; write_head() makes an address
                // for the new one.
                f.to_address.clear();
                f.to_atoms = -1;
            }
        } else if (starts_with(line, from_line)) {
            if (!start_.from_fixed) {
                assign_head_text_from_cp437(f.from_name, line.substr(from_line.size()));
                f.from_address.clear();
                f.from_atoms = -1;
            }
        } else if (starts_with(line, subject_line)) {
            if (!start_.subject_fixed) {
                assign_head_text_from_cp437(f.subject, line.substr(subject_line.size()));
                f.subject_plain = -1;
            }
        } else {
            // The empty line that parts such lines from the text goes with them.
            if (line.empty() && any_taken)
                body_start_ += 1;
            return true;
        }
        body_start_ += end + 1;
        any_taken = true;
    }
}

void MailComposer::write_head()
{
    // Set even when the mailbox cannot be written, so that write() stops gathering text.
    head_written_ = true;
    if (!mailbox_.can_write())
        return;
    if (start_.record_only) {
        if (const std::size_t n = record_fields_->put_head(start_.record.data(), start_.record_conference,
                                                           start_.conference_name_bytes, plain_head_.data());
            n > 0) {
            keep_error(mailbox_.log->write_as_is(plain_head_.data(), n));
            return;
        }
        fill_fields();
    }
    MailFields& f = start_.fields;
    // (An address made for the record's name may have come with it.)
    if (f.from_address.empty() || !start_.from_given_address.empty())
        assign_address_for(f.from_address, f.from_name, start_.from_given_address, start_.domain);
    if (f.to_address.empty() || !start_.to_given_address.empty())
        assign_address_for(f.to_address, f.to_name, start_.to_given_address, start_.domain);
    int error = 0;
    if (const std::size_t n = put_plain_mail_head(plain_head_.data(), f); n > 0) {
        error = mailbox_.log->write_as_is(plain_head_.data(), n);
    } else {
        head_.clear();
        append_mail_head(head_, f);
        error = mailbox_.log->write_as_is(head_.data(), head_.size());
    }
    keep_error(error);
}

void MailComposer::write_body(const char* text, std::size_t n)
{
    if (error_ != 0 || !mailbox_.can_write())
        return;
    quoting_.put(text, n, [this](const char* p, std::size_t k) {
        // One put() can call this several times; after a failed write the remaining runs are
        // dropped.
        if (error_ == 0)
            keep_error(mailbox_.log->write(p, k));
    });
}

int MailComposer::write(const char* text, std::size_t n)
{
    if (head_written_) {
        write_body(text, n);
        return error_;
    }
    // With 8000 bytes held, a piece of 500 gives 192 and fills held_; the head is then forced out
    // and the other 308 go directly to the body. If held_ does not fill up, the whole piece was
    // taken and nothing is left over.
    const std::size_t taken = std::min(n, held_.size() - held_size_);
    std::memcpy(held_.data() + held_size_, text, taken);
    held_size_ += taken;
    if (take_header_lines(std::string_view(held_.data(), held_size_), held_size_ == held_.size())) {
        write_head();
        write_body(held_.data() + body_start_, held_size_ - body_start_);
        write_body(text + taken, n - taken);
    }
    return error_;
}

int MailComposer::end_message()
{
    // The text ended while still held back: it was empty, all header lines, or stopped in an
    // unfinished line.
    if (!head_written_) {
        take_header_lines(std::string_view(held_.data(), held_size_), true);
        write_head();
        write_body(held_.data() + body_start_, held_size_ - body_start_);
    }
    if (mailbox_.can_write() && error_ == 0) {
        quoting_.finish([this](const char* p, std::size_t k) { keep_error(mailbox_.log->write(p, k)); });
        keep_error(mailbox_.log->write("\n", 1)); // the empty line that ends an mbox message
    }
    if (mailbox_.log) {
        const int error = mailbox_.log->end_message();
        keep_error(error);
    }
    return error_;
}

} // namespace packet_log
