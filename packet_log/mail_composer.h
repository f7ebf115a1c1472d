#pragma once
#include "packet_log/log_target.h"
#include "packet_log/heading_fields.h"
#include "packet_log/mail_message.h"
#include "packet_log/record_mail_fields.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace packet_log {

// What a message's mail head starts from before its text is seen: the fields of its
// header record and HEADERS.DAT (text in UTF-8, addresses not made yet).
struct MailStart {
    MailFields fields;
    std::string from_given_address; // an address the packet gives, used when it is one
    std::string to_given_address;
    // Given by HEADERS.DAT: the lines at the start of the text do not change them.
    bool from_fixed = false;
    bool to_fixed = false;
    bool subject_fixed = false;
    std::string domain; // the board's, for the addresses made
    // Set when nothing but the header record and the conference's name give the
    // fields: they are in `record` (its heading fields), not in `fields` yet, and
    // are made only when the text's header lines or a field that does not stand as
    // it is want them.
    bool record_only = false;
    std::array<std::uint8_t, heading_layout::size> record{};
    int record_conference = 0;
    std::uint64_t record_offset = 0;
    std::string conference_name_bytes; // as CONTROL.DAT gives it

    // Empty again (but for the domain), keeping the room the texts had.
    void clear();
};

// Turns the filtered text of one message into an mboxrd message in its mailbox: the
// "To: ", "From: " and "Subject: " lines at the start of the text (written where a
// field is longer than a header record holds) are taken out and give those fields,
// then the head goes first, the rest of the text after it with its "From " lines
// quoted, and an empty line ends the message. The text is held back only until its
// first other line (at most head_room bytes), so memory stays small.
class MailComposer : public LogWriter {
public:
    static constexpr std::size_t head_room = 8192;

    // The next message: its start, filled in place, then the mailbox it goes to; then
    // the filter's calls.
    MailStart& next_start()
    {
        start_.clear();
        return start_;
    }
    void begin(LogTarget mailbox);
    // Where the fields of a start that is record_only are made.
    void use_record_fields(RecordMailFields* record_fields) { record_fields_ = record_fields; }

    int write(const char* text, std::size_t n) override;
    void begin_message() override;
    int end_message() override;
    void abandon_message() override;

private:
    // Takes the header lines out of the text; true once the first other line (or, at
    // the end or with no room left, whatever there is) shows where the body begins,
    // in `text` from body_start_ on (`no_more`: nothing will follow it).
    bool take_header_lines(std::string_view text, bool no_more);
    void write_head();
    // Makes the fields of a start that is record_only.
    void fill_fields();
    void write_body(const char* text, std::size_t n);
    void keep_error(int error);

    MailStart start_;
    RecordMailFields* record_fields_ = nullptr;
    std::string head_;
    std::array<char, plain_mail_head_room> plain_head_{};
    LogTarget mailbox_;
    std::array<char, head_room> held_{};
    std::size_t held_size_ = 0;
    std::size_t body_start_ = 0; // in held_: past the header lines taken out
    bool head_written_ = false;
    FromQuoting quoting_;
    int error_ = 0;
};

} // namespace packet_log
