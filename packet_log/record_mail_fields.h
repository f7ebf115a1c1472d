#pragma once
#include "packet_log/mail_message.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace packet_log {

// The mail fields a message's header record gives: the names and made addresses of
// its sender and addressee, the subject, the number, the date, the message ID and
// the ID of the message it answers (same conference). `fields` is the record's
// heading fields (HeaderRecord::heading_fields), `offset` where the record lies in
// MESSAGES.DAT (for the ID of a message whose number no ID can carry). Every one of
// those members of `out` is set; the others are left as they are.
void fill_record_mail_fields(const std::uint8_t* fields, int conference, std::uint64_t offset,
                             std::string_view domain, MailFields& out);

// The same for the messages of a packet, one after another, where the same few names,
// subjects and days come again and again: what a name, subject or date field gives is
// kept by the field's bytes, and a plain number is taken as it stands.
class RecordMailFields {
public:
    explicit RecordMailFields(std::string domain);

    void fill(const std::uint8_t* fields, int conference, std::uint64_t offset, MailFields& out);

    // The mail head (put_plain_mail_head) of a message whose fields all come from its
    // record and the conference's name (`conference_name`, as CONTROL.DAT gives it),
    // put at `out` (plain_mail_head_room bytes) from lines kept ready: its length, or 0
    // (nothing put) when a field does not stand as it is.
    std::size_t put_head(const std::uint8_t* fields, int conference, std::string_view conference_name, char* out);

private:
    static constexpr std::size_t field_width = 25;
    static constexpr std::size_t slot_count = 64;
    static constexpr std::size_t ways = 4; // the places a field may be kept in
    // A name or subject field's bytes as the record holds them, and what they give.
    struct Kept {
        std::array<char, field_width> raw{};
        bool used = false;
        std::string text;
        std::string address; // names only
        int flag = 0;        // a name made of atoms; a subject that stands as it is
        // The head's lines of it, and whether they stand as they are: for a name,
        // "From ADDRESS ", "From: NAME <ADDRESS>\n" and "To: NAME <ADDRESS>\n"; for a
        // subject, "Subject: TEXT\n".
        std::string envelope;
        std::string from_line;
        std::string to_line;
        bool from_plain = false;
        bool to_plain = false;
    };
    using Slots = std::array<Kept, slot_count>;

    const Kept& name(const std::uint8_t* raw);
    const Kept& subject(const std::uint8_t* raw);
    static Kept& slot_for(Slots& slots, const std::uint8_t* raw, bool& fresh);
    // The ID "<conference.number@domain>" of a number given as digits.
    void put_made_id(std::string& out, int conference, std::string_view number);

    std::string domain_;
    std::string id_end_; // "@domain>"
    Slots names_;
    Slots subjects_;
    // The last day read and what it gave: the date field's bytes, the day (its year
    // 0 when the field names none) and its day of the week.
    std::uint64_t day_key_ = 0;
    bool day_known_ = false;
    MailDate day_;
    // The last conference's ID start ("<1001.").
    int id_conference_ = -1;
    std::string id_start_;
    // For put_head: the last conference, its name as given, and its lines: "<1001.",
    // "X-QWK-Conference: 1001 NAME\n"; and days as the two date forms begin and end
    // ("Sun May 12 ", " 1991"; "Sun, 12 May 1991 ").
    int head_conference_ = -1;
    std::string head_conference_bytes_;
    std::string head_id_start_;
    std::string head_conference_line_;
    bool head_conference_plain_ = false;
    struct HeadDay {
        std::uint64_t key = 0; // the date field's bytes
        bool used = false;
        bool real = false;
        std::array<char, 11> asctime_day{};
        std::array<char, 5> asctime_year{};
        std::array<char, 17> rfc_day{};
        std::size_t rfc_day_size = 0;
    };
    // Days in a place by the date field's bytes: a packet's messages go back and forth
    // among a few days.
    static constexpr std::size_t head_day_count = 16;
    std::array<HeadDay, head_day_count> head_days_;
};

} // namespace packet_log
