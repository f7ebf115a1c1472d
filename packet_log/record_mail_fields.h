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
};

} // namespace packet_log
