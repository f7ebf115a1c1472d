/*
 * Builds the head of an mbox message from a MailFields, in one of two ways. When plain_head()
 * finds that the fields fit on one line each, unchanged, put_plain_mail_head() copies the pieces
 * into a fixed buffer; otherwise append_mail_head() builds the head field by field with the
 * helpers of header_field.h. Both write their fields in the same order, so a change to one belongs
 * in the other too. A missing date is handled by the second way alone.
 */
#include "packet_log/mail_message.h"

#include "packet_log/header_field.h"

#include <charconv>
#include <cstring>

namespace packet_log {

void MailFields::clear()
{
    // (The names, the subject, the number and the message ID are given for every
    // message anew.)
    unreadable_date.clear();
    in_reply_to.clear();
    from_address.clear();
    to_address.clear();
    // Back to unknown, or the last message's answer would be used for new texts.
    from_atoms = -1;
    to_atoms = -1;
    subject_plain = -1;
    conference_name.clear();
    date.reset();
}

namespace {

constexpr std::size_t longest_line = 78;
// The "From " line cannot be folded like a header field, so the address in it has a limit of its
// own, which the buffer's size counts on.
constexpr std::size_t longest_plain_address = 254;
constexpr std::string_view mime_fields = "MIME-Version: 1.0\n"
                                         "Content-Type: text/plain; charset=UTF-8\n"
                                         "Content-Transfer-Encoding: 8bit\n";

// Whether a display name and its address stand as they are on one line after "Name: ".
bool plain_mailbox(std::size_t name_size, const std::string& display, int atoms, const std::string& address)
{
    const std::size_t line = name_size + 2 + (display.empty() ? 0 : display.size() + 2) + address.size() + 1;
    return line <= longest_line &&
           (display.empty() || (atoms >= 0 ? atoms == 1 : plainness(display) == Plainness::atoms));
}

bool plain_text(std::size_t name_size, std::string_view text)
{
    return name_size + 2 + text.size() <= longest_line && plainness(text) != Plainness::neither;
}

// Every field of the head stands as it is, each on a line of its own.
bool plain_head(const MailFields& f)
{
    // (Message IDs are dot-atoms in angle brackets, whether made or given.)
    return f.date && f.from_address.size() <= longest_plain_address &&
           plain_mailbox(4, f.from_name, f.from_atoms, f.from_address) &&
           plain_mailbox(2, f.to_name, f.to_atoms, f.to_address) &&
           (f.subject_plain >= 0 ? f.subject_plain == 1 && f.subject.size() + 9 <= longest_line
                                 : plain_text(7, f.subject)) &&
           f.message_id.size() + 12 <= longest_line && f.in_reply_to.size() + 13 <= longest_line &&
           plain_text(16 + 6, f.conference_name) && plain_text(12, f.number);
}

// Puts text at a place known to have room for it.
struct Put {
    // The next free byte. Nothing here checks for room: the limits tested by plain_head() keep the
    // text within the buffer.
    char* p;

    void text(std::string_view s)
    {
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    }
    void byte(char c) { *p++ = c; }
    void mailbox(std::string_view name, const std::string& display, const std::string& address)
    {
        text(name);
        if (!display.empty()) {
            text(display);
            text(" <");
            text(address);
            text(">\n");
        } else {
            text(address);
            byte('\n');
        }
    }
    void field(std::string_view name, std::string_view value)
    {
        text(name);
        text(value);
        byte('\n');
    }
};

} // namespace

std::size_t put_plain_mail_head(char* room, const MailFields& f)
{
    // 1027 bytes for the lines and 285 for the "From " line make 1312, below the 1420 of the room.
    // Another field needs this counted again.
    static_assert(plain_mail_head_room >= 13 * 79 + 5 + longest_plain_address + 1 + 24 + 1,
                  "13 lines of 78 characters and the From line");
    // Tested before the first byte is put, so a return of 0 leaves the buffer untouched. It also
    // makes sure that f.date holds a value for the lines below.
    if (!plain_head(f))
        return 0;
    Put put{room};
        put.text("From ");
        put.text(f.from_address);
        put.byte(' ');
        put.p = put_asctime_date(put.p, *f.date);
        put.byte('\n');
        put.mailbox("From: ", f.from_name, f.from_address);
        put.mailbox("To: ", f.to_name, f.to_address);
        put.field(f.subject.empty() ? "Subject:" : "Subject: ", f.subject);
        put.text("Date: ");
        put.p = put_rfc5322_date(put.p, *f.date);
        put.byte('\n');
        if (!f.message_id.empty())
            put.field("Message-ID: ", f.message_id);
        if (!f.in_reply_to.empty())
            put.field("In-Reply-To: ", f.in_reply_to);
        put.text(mime_fields);
        char digits[16];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, f.conference);
        put.text("X-QWK-Conference: ");
        put.text(std::string_view(digits, static_cast<std::size_t>(end - digits)));
        if (!f.conference_name.empty()) {
            put.byte(' ');
            put.text(f.conference_name);
        }
        put.byte('\n');
        put.field(f.number.empty() ? "X-QWK-Number:" : "X-QWK-Number: ", f.number);
        put.byte('\n');
        return static_cast<std::size_t>(put.p - room);
}

void append_mail_head(std::string& head, const MailFields& f)
{
    char room[plain_mail_head_room];
    if (const std::size_t n = put_plain_mail_head(room, f); n > 0) {
        head.append(room, n);
        return;
    }
    head += "From ";
    head += f.from_address;
    head += ' ';
    // This line must have a date, so a missing one becomes 1 January 1970, 00:00:00.
    append_asctime_date(head, f.date.value_or(MailDate{}));
    head += '\n';
    append_mailbox_field(head, "From", f.from_name, f.from_address);
    append_mailbox_field(head, "To", f.to_name, f.to_address);
    append_unstructured_field(head, "Subject", f.subject);
    if (f.date) {
        head += "Date: ";
        append_rfc5322_date(head, *f.date);
        head += '\n';
    } else {
        // No Date field is made up; the text that could not be read is kept instead.
        append_unstructured_field(head, "X-QWK-Date", f.unreadable_date);
    }
    if (!f.message_id.empty())
        append_plain_field(head, "Message-ID", f.message_id);
    if (!f.in_reply_to.empty())
        append_plain_field(head, "In-Reply-To", f.in_reply_to);
    head += mime_fields;
    // Number and name are joined first, so that they go through the helper as one value.
    std::string conference = std::to_string(f.conference);
    if (!f.conference_name.empty())
        conference += " " + f.conference_name;
    append_unstructured_field(head, "X-QWK-Conference", conference);
    append_unstructured_field(head, "X-QWK-Number", f.number);
    head += '\n';
}

std::string mail_head(const MailFields& f)
{
    std::string head;
    append_mail_head(head, f);
    return head;
}

} // namespace packet_log
