/*
 * Turns the fixed-width fields of a message's header record into mail fields, or straight into the
 * bytes of a finished mail head. fill_record_mail_fields works each value out afresh.
 * RecordMailFields keeps names, subjects, days and ID parts by the raw bytes they came from, so a
 * value met again is not converted again. Its fill takes short cuts for plain dates and numbers
 * and drops back to the same helpers for others, while put_head writes plain records only and
 * returns 0 for the rest. Both change the kept values as they run, so threads sharing one object
 * need a lock.
 */
#include "packet_log/record_mail_fields.h"

#include "packet_log/header_field.h"
#include "packet_log/heading_fields.h"
#include "packet_log/mail_address.h"
#include "packet_log/mail_text.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace packet_log {

namespace {

namespace at = heading_layout;

// A header record's field as the heading takes it: up to its last byte that is not
// a space (or a NUL).
std::string_view record_field(const std::uint8_t* fields, std::size_t at, std::size_t width)
{
    // Only the end is trimmed: leading spaces stay, and a field of blanks gives an empty view. The
    // view points into the record, which must outlive it.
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
    // "0000123" becomes "123". For zeros only there is no first non-zero digit, so all but one
    // character is erased and "0000000" becomes "0", which fill_message_id can then tell from a
    // real reference.
    const std::size_t first = out.find_first_not_of('0');
    out.erase(0, first == std::string::npos ? out.size() - 1 : first);
}

// A name field (25 bytes at `field`).
void fill_name(const std::uint8_t* field, std::string_view domain, std::string& text, std::string& address,
               int& atoms)
{
    assign_head_text_from_cp437(text, record_field(field, 0, 25));
    // The address is appended to what the string holds, so one left from an earlier record has to
    // go first. It is made from the converted text, not from the raw bytes.
    address.clear();
    append_made_address(address, text, domain);
    atoms = plainness(text) == Plainness::atoms ? 1 : 0;
}

// The subject field (25 bytes at `field`).
void fill_subject(const std::uint8_t* field, std::string& subject, int& plain)
{
    assign_head_text_from_cp437(subject, record_field(field, 0, 25));
    plain = plainness(subject) != Plainness::neither ? 1 : 0;
}

// Leaves just one of the two set: a date with its weekday, or the text of both fields joined by a
// space for a date that cannot be read. Clearing the other matters because f may still hold the
// record before.
void fill_date(const std::uint8_t* fields, MailFields& f)
{
    const std::string_view date = record_field(fields, at::date, 8);
    const std::string_view time = record_field(fields, at::time, 5);
    f.date = date_from_record(date, time);
    if (f.date) {
        f.date->weekday = weekday_of(*f.date);
        f.unreadable_date.clear();
    } else {
        std::string both(date);
        both += ' ';
        both += time;
        assign_head_text_from_cp437(f.unreadable_date, both);
    }
}

void fill_message_id(const std::uint8_t* fields, int conference, std::uint64_t offset, std::string_view domain,
                     MailFields& f)
{
    // Reads f.number, so the caller must have set that for this record already.
    assign_made_message_id(f.message_id, conference, f.number, domain);
    if (f.message_id.empty()) {
        // A number no ID can carry (blank, or blanks inside): the record's place in
        // MESSAGES.DAT stands in for it, the same for the same packet.
        char place[24];
        // The offset is written in hexadecimal: 1280 gives "at500".
        std::snprintf(place, sizeof place, "at%llx", static_cast<unsigned long long>(offset));
        assign_made_message_id(f.message_id, conference, place, domain);
    }
    std::string reference;
    assign_number_text(reference, record_field(fields, at::reference, 7));
    // A blank reference and one of zeros both mean that the message answers none. Zeros arrive
    // here as "0", whatever their count.
    if (!reference.empty() && reference != "0")
        assign_made_message_id(f.in_reply_to, conference, reference, domain);
    else
        f.in_reply_to.clear();
}

bool is_digit(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}

// Whether a 7-byte number field is spaces, digits (or none), then only spaces or
// NULs; if so, `number` is the digits without leading zeros ("0" for zeros only;
// empty for none).
bool plain_number(const std::uint8_t* field, std::string_view& number)
{
    // "  00123" starts at 2, ends at 7 and, past its zeros, gives "123". "12 3   " is refused,
    // since a digit follows the space that ended the number. A field of blanks is accepted with an
    // empty number, so callers that need digits must test for that too.
    std::size_t start = 0;
    while (start < 7 && field[start] == ' ')
        ++start;
    std::size_t end = start;
    while (end < 7 && is_digit(field[end]))
        ++end;
    for (std::size_t i = end; i < 7; ++i)
        if (field[i] != ' ' && field[i] != '\0')
            return false;
    // Stops one short of the end, so that a field of zeros keeps its last "0".
    while (start + 1 < end && field[start] == '0')
        ++start;
    // The view points into the record itself; nothing is copied.
    number = {reinterpret_cast<const char*>(field) + start, end - start};
    return true;
}

// Two digits at `p`, or -1.
int two_digits(const std::uint8_t* p)
{
    // The result is 0 to 99, so callers still check the range of an hour or a minute.
    return is_digit(p[0]) && is_digit(p[1]) ? (p[0] - '0') * 10 + (p[1] - '0') : -1;
}

} // namespace

void fill_record_mail_fields(const std::uint8_t* fields, int conference, std::uint64_t offset,
                             std::string_view domain, MailFields& f)
{
    // Names, subject and date can be filled in any order, but the number has to come before
    // fill_message_id, which builds the ID from it.
    fill_name(fields + at::sender, domain, f.from_name, f.from_address, f.from_atoms);
    fill_name(fields + at::addressee, domain, f.to_name, f.to_address, f.to_atoms);
    fill_subject(fields + at::subject, f.subject, f.subject_plain);
    assign_number_text(f.number, record_field(fields, at::number, 7));
    f.conference = conference;
    fill_date(fields, f);
    fill_message_id(fields, conference, offset, domain, f);
}

// id_end_ is built from the member, the parameter having been moved from by then. Members are
// initialised in the order of their declaration, so domain_ must be declared before id_end_.
RecordMailFields::RecordMailFields(std::string domain) : domain_(std::move(domain)), id_end_("@" + domain_ + ">") {}

RecordMailFields::Kept& RecordMailFields::slot_for(Slots& slots, const std::uint8_t* raw, bool& fresh)
{
    // A set of four places from the field's bytes (24 of them read eight at a time);
    // a field not among them takes the first, the others moving on by one and the
    // last one's dropped.
    std::uint64_t words[3];
    // Copied rather than read through a cast pointer, as a field may start at an address not
    // aligned for eight-byte words.
    std::memcpy(words, raw, sizeof words);
    const std::uint64_t mixed = (words[0] * 0x9E3779B97F4A7C15u) ^ (words[1] * 0xC2B2AE3D27D4EB4Fu) ^ words[2];
    // The shift leaves six bits, 0 to 63, so at most 64 sets can be reached. The remainder picks
    // the set, and the last multiplication turns it into the index of the set's first place.
    Kept* const set = slots.data() + ((mixed * 0x9E3779B97F4A7C15u) >> 58) % (slot_count / ways) * ways;
    fresh = false;
    // The hash only picks the set; the comparison of the whole field decides. A hit moves nothing,
    // so places are given up in the order they were filled, not by how lately they were used.
    for (std::size_t i = 0; i < ways; ++i)
        if (set[i].used && std::memcmp(set[i].raw.data(), raw, field_width) == 0)
            return set[i];
    // Places a b c d become d a b c: the oldest entry comes to the front to be overwritten.
    for (std::size_t i = ways - 1; i > 0; --i)
        std::swap(set[i], set[i - 1]);
    // Only the key is written here. The caller must fill in the other values when fresh is set, or
    // the entry would show those of the field it replaced.
    fresh = true;
    set[0].used = true;
    std::memcpy(set[0].raw.data(), raw, field_width);
    return set[0];
}

const RecordMailFields::Kept& RecordMailFields::name(const std::uint8_t* raw)
{
    bool fresh = false;
    Kept& kept = slot_for(names_, raw, fresh);
    if (fresh) {
        fill_name(raw, domain_, kept.text, kept.address, kept.flag);
        kept.envelope = "From " + kept.address + " ";
        // A blank name leaves the address alone, without angle brackets.
        const std::string mailbox = kept.text.empty() ? kept.address : kept.text + " <" + kept.address + ">";
        kept.from_line = "From: " + mailbox + "\n";
        kept.to_line = "To: " + mailbox + "\n";
        // (As the general head writer finds it: atoms, on a line of at most 78 with
        // room for the angle brackets.)
        const bool atoms = kept.text.empty() || kept.flag == 1;
        // Counts two bytes of the field name, the name with " <", the address and ">". A name of
        // 10 bytes and an address of 20 give 35; the 4 bytes "From: " still lacks make 39, and the
        // 2 for "To: " make 37.
        const std::size_t line = 2 + (kept.text.empty() ? 0 : kept.text.size() + 2) + kept.address.size() + 1;
        kept.from_plain = atoms && kept.address.size() <= 254 && 4 + line <= 78;
        kept.to_plain = atoms && 2 + line <= 78;
    }
    return kept;
}

const RecordMailFields::Kept& RecordMailFields::subject(const std::uint8_t* raw)
{
    bool fresh = false;
    Kept& kept = slot_for(subjects_, raw, fresh);
    if (fresh) {
        fill_subject(raw, kept.text, kept.flag);
        kept.from_line = kept.text.empty() ? "Subject:\n" : "Subject: " + kept.text + "\n";
        // The 9 is the length of "Subject: ". Sizes are those of the converted text, which can be
        // longer than the raw field. For a subject, from_line and from_plain hold its own line and
        // whether put_head may use it.
        kept.from_plain = kept.flag == 1 && kept.text.size() + 9 <= 78;
    }
    return kept;
}

// Builds "<5.12@domain>" from conference 5 and number 12, making the part up to the dot again only
// when the conference changes. It checks nothing, so number must be the non-empty digits that
// plain_number gives.
void RecordMailFields::put_made_id(std::string& out, int conference, std::string_view number)
{
    if (conference != id_conference_) {
        char digits[16];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, conference);
        id_start_.assign(1, '<');
        id_start_.append(digits, static_cast<std::size_t>(end - digits));
        id_start_ += '.';
        id_conference_ = conference;
    }
    out.assign(id_start_);
    out.append(number);
    out.append(id_end_);
}

void RecordMailFields::fill(const std::uint8_t* fields, int conference, std::uint64_t offset, MailFields& f)
{
    // The sender's values are copied out before name() is asked for the addressee: a miss in the
    // same set moves the entries on, and this reference would then show another field's.
    const Kept& from = name(fields + at::sender);
    f.from_name = from.text;
    f.from_address = from.address;
    f.from_atoms = from.flag;
    const Kept& to = name(fields + at::addressee);
    f.to_name = to.text;
    f.to_address = to.address;
    f.to_atoms = to.flag;
    const Kept& subject_kept = subject(fields + at::subject);
    f.subject = subject_kept.text;
    f.subject_plain = subject_kept.flag;
    f.conference = conference;

    // The date: the day kept by its field's bytes, the time read.
    std::uint64_t day_key = 0;
    // The eight raw bytes of the date field serve as the key, so messages of one day in a row have
    // it parsed once.
    std::memcpy(&day_key, fields + at::date, sizeof day_key);
    if (!day_known_ || day_key != day_key_) {
        const std::string_view date(reinterpret_cast<const char*>(fields) + at::date, 8);
        const std::optional<MailDate> day = date_from_record(date, "00:00");
        day_ = day.value_or(MailDate{});
        // Year 0 marks a day that could not be read. The result is kept as well, so the same bad
        // bytes are not parsed again.
        day_.year = day ? day_.year : 0;
        day_.weekday = day ? weekday_of(*day) : -1;
        day_key_ = day_key;
        day_known_ = true;
    }
    const std::uint8_t* time = fields + at::time;
    const int hour = two_digits(time);
    const int minute = two_digits(time + 3);
    // A kept day joined to a time out of range would make a false date, so both have to pass.
    // Anything else goes to fill_date, which reads the two fields together and keeps their text if
    // that fails.
    if (day_.year != 0 && time[2] == ':' && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59) {
        f.date = day_;
        f.date->hour = hour;
        f.date->minute = minute;
        f.unreadable_date.clear();
    } else {
        fill_date(fields, f);
    }

    std::string_view number;
    std::string_view reference;
    // A blank number takes the slower way, where the record's offset stands in for it; a blank
    // reference is fine here and just means no answer.
    if (!plain_number(fields + at::number, number) || number.empty() ||
        !plain_number(fields + at::reference, reference)) {
        // Not digits as they stand: made as the record's text gives them.
        assign_number_text(f.number, record_field(fields, at::number, 7));
        fill_message_id(fields, conference, offset, domain_, f);
        return;
    }
    f.number.assign(number);
    put_made_id(f.message_id, conference, number);
    // plain_number has already reduced zeros of any count to "0".
    if (reference.empty() || reference == "0")
        f.in_reply_to.clear();
    else
        put_made_id(f.in_reply_to, conference, reference);
}

namespace {

constexpr std::string_view head_mime_fields = "MIME-Version: 1.0\n"
                                              "Content-Type: text/plain; charset=UTF-8\n"
                                              "Content-Transfer-Encoding: 8bit\n";

char* put_text(char* p, std::string_view text)
{
    // No bound is checked: the caller's buffer must have the room. The returned pointer is where
    // the next piece goes.
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

template <std::size_t N>
char* put_text(char* p, const std::array<char, N>& text, std::size_t n = N)
{
    // n may be less than the array holds, for text of varying length, but never more.
    std::memcpy(p, text.data(), n);
    return p + n;
}

// "hh:mm:00", from the time field's digits as they stand.
char* put_time(char* p, const std::uint8_t* time)
{
    // The five bytes are copied unread, so put_head must have checked them first. The record has
    // no seconds, hence ":00".
    std::memcpy(p, time, 5);
    std::memcpy(p + 5, ":00", 3);
    return p + 8;
}

} // namespace

// Writes the whole head to out and returns its length, without a closing NUL. Each check comes
// before the first write, so a return of 0 leaves out untouched and the caller can make the head
// another way.
std::size_t RecordMailFields::put_head(const std::uint8_t* fields, int conference, std::string_view conference_name,
                                       char* out)
{
    const Kept& from = name(fields + at::sender);
    const Kept& to = name(fields + at::addressee);
    const Kept& subject_kept = subject(fields + at::subject);
    if (!from.from_plain || !to.to_plain || !subject_kept.from_plain)
        return 0;

    std::uint64_t day_key = 0;
    std::memcpy(&day_key, fields + at::date, sizeof day_key);
    // The shift leaves four bits, 0 to 15, to pick the day's one place; another day that falls on
    // it takes it over. The key comparison tells the two apart.
    HeadDay& day = head_days_[static_cast<std::size_t>((day_key * 0x9E3779B97F4A7C15u) >> 60) % head_day_count];
    if (!day.used || day.key != day_key) {
        day.key = day_key;
        day.used = true;
        std::optional<MailDate> date =
            date_from_record(std::string_view(reinterpret_cast<const char*>(fields) + at::date, 8), "00:00");
        // An unreadable day is kept too, with its text parts left as they were; real must be
        // tested before they are used.
        day.real = date.has_value();
        if (date) {
            date->weekday = weekday_of(*date);
            char text[32];
            // "Sun May 12 00:00:00 1991" and "Sun, 12 May 1991 00:00:00 -0000": their
            // parts before and after the time.
            const std::size_t asctime_size = static_cast<std::size_t>(put_asctime_date(text, *date) - text);
            // The parts are cut from a date written with midnight, so each message needs only its
            // own time put between them.
            std::memcpy(day.asctime_day.data(), text, day.asctime_day.size());
            std::memcpy(day.asctime_year.data(), text + asctime_size - day.asctime_year.size(),
                        day.asctime_year.size());
            const std::size_t rfc_size = static_cast<std::size_t>(put_rfc5322_date(text, *date) - text);
            // In the example above, 31 characters less the 14 of the time and zone leave the 17 of
            // "Sun, 12 May 1991 ". This length is measured and kept, as the array may be larger
            // than the text.
            day.rfc_day_size = rfc_size - std::string_view("00:00:00 -0000").size();
            std::memcpy(day.rfc_day.data(), text, day.rfc_day_size);
        }
    }
    const std::uint8_t* time = fields + at::time;
    const int hour = two_digits(time);
    const int minute = two_digits(time + 3);
    if (!day.real || time[2] != ':' || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return 0;

    std::string_view number;
    std::string_view reference;
    if (!plain_number(fields + at::number, number) || number.empty() ||
        !plain_number(fields + at::reference, reference))
        return 0;

    // The name is part of the key: the same conference number with another name needs its line
    // made again.
    if (conference != head_conference_ || conference_name != head_conference_bytes_) {
        head_conference_ = conference;
        head_conference_bytes_.assign(conference_name);
        char digits[16];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, conference);
        const std::string_view conference_digits(digits, static_cast<std::size_t>(end - digits));
        std::string name_text;
        if (!conference_name.empty())
            assign_head_text_from_side_file(name_text, conference_name);
        head_id_start_.assign(1, '<');
        head_id_start_.append(conference_digits);
        head_id_start_ += '.';
        head_conference_line_.assign("X-QWK-Conference: ");
        head_conference_line_.append(conference_digits);
        if (!name_text.empty()) {
            head_conference_line_ += ' ';
            head_conference_line_ += name_text;
        }
        head_conference_line_ += '\n';
        // The 24 stands for "X-QWK-Conference: " (18), five digits and a space, so a name of up to
        // 54 bytes fits a line of 78.
        head_conference_plain_ =
            name_text.size() + 24 <= 78 && plainness(name_text) != Plainness::neither;
    }
    const bool answers = !reference.empty() && reference != "0";
    const std::size_t id_size = head_id_start_.size() + id_end_.size();
    // 12 and 13 are the lengths of "Message-ID: " and "In-Reply-To: ". The latter's limit counts
    // only if that line will be written.
    if (!head_conference_plain_ || id_size + number.size() + 12 > 78 ||
        (answers && id_size + reference.size() + 13 > 78))
        return 0;

    // The envelope line and the Date field share the day and the time but order them differently,
    // which is why the kept day has separate parts for each.
    char* p = put_text(out, from.envelope);
    p = put_text(p, day.asctime_day);
    p = put_time(p, time);
    p = put_text(p, day.asctime_year);
    *p++ = '\n';
    p = put_text(p, from.from_line);
    p = put_text(p, to.to_line);
    p = put_text(p, subject_kept.from_line);
    p = put_text(p, "Date: ");
    p = put_text(p, day.rfc_day, day.rfc_day_size);
    p = put_time(p, time);
    p = put_text(p, " -0000\nMessage-ID: ");
    p = put_text(p, head_id_start_);
    p = put_text(p, number);
    p = put_text(p, id_end_);
    *p++ = '\n';
    if (answers) {
        p = put_text(p, "In-Reply-To: ");
        p = put_text(p, head_id_start_);
        p = put_text(p, reference);
        p = put_text(p, id_end_);
        *p++ = '\n';
    }
    p = put_text(p, head_mime_fields);
    p = put_text(p, head_conference_line_);
    p = put_text(p, "X-QWK-Number: ");
    p = put_text(p, number);
    // The second line end makes the empty line that closes the head; the body can follow directly.
    p = put_text(p, "\n\n");
    return static_cast<std::size_t>(p - out);
}

} // namespace packet_log
