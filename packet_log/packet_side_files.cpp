/*
 * Gathers what the side members of a packet say and answers for it by conference number or by
 * message offset. The reading calls come first: CONTROL.DAT is parsed at once into a table of
 * names, while HEADERS.DAT and VOTING.DAT are kept whole and searched later for one offset at a
 * time. Problems met on the way become lines in a shared list of notes and stop nothing. The time
 * parser at the end stands apart and touches none of this state.
 */
#include "packet_log/packet_side_files.h"

#include "packet_log/text_lines.h"

#include "dos_runtime/error_text.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace packet_log {

namespace {

// CONTROL.DAT's lines, counted from 1.
constexpr int board_id_line = 5;        // "serial,BBSID"
constexpr int conference_count_line = 11; // the number of conferences less one

// A decimal number of at most `digits` digits, blanks around it cut.
std::optional<long> decimal(const std::string& line, std::size_t digits)
{
    // The length is checked before any digit is read, so at 5 digits the value stays at or below
    // 99999 and cannot overflow. Leading zeros count towards the length, and a sign is refused as
    // no digit.
    const std::string text = trimmed(line);
    if (text.empty() || text.size() > digits)
        return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string capped(std::string text, std::size_t cap)
{
    if (text.size() > cap)
        text.resize(cap);
    return text;
}

} // namespace

PacketSideFiles::PacketSideFiles() = default;
PacketSideFiles::~PacketSideFiles() = default;

// A binary search, which relies on read_control leaving the names sorted. The view points into the
// table, so it must not be held across clear() or another reading of CONTROL.DAT.
std::string_view PacketSideFiles::conference_name(int conference) const
{
    const auto at = std::lower_bound(names_.begin(), names_.end(), conference,
                                     [](const ConferenceName& n, int c) { return n.number < c; });
    if (at == names_.end() || at->number != conference)
        return {};
    return at->name;
}

void PacketSideFiles::clear()
{
    bbs_id_.clear();
    names_.clear();
    // These two must become null again, as keep_headers and keep_voting ignore a member while its
    // pointer is set.
    headers_.reset();
    voting_.reset();
    notes_.clear();
}

void PacketSideFiles::member_unreadable(const std::string& name, const std::string& why)
{
    if (strcasecmp(name.c_str(), "CONTROL.DAT") == 0) {
        // Whatever was read of it before the failure is not trusted, nor told twice.
        bbs_id_.clear();
        names_.clear();
        // Drops only the notes that begin with the member's name, which are those read_control
        // wrote; notes about other members stay.
        std::erase_if(notes_, [](const std::string& n) { return n.rfind("CONTROL.DAT", 0) == 0; });
        notes_.push_back("CONTROL.DAT is damaged or cut short: the conferences have no names\n");
        return;
    }
    if (strcasecmp(name.c_str(), "HEADERS.DAT") == 0)
        headers_.reset();
    else
        voting_.reset();
    notes_.push_back(name + " passed over: " + why);
}

void PacketSideFiles::control_missing()
{
    notes_.push_back("No CONTROL.DAT in the packet: its conferences have no names\n");
}

void PacketSideFiles::read_control(dos::ByteSource& member)
{
    TextLines lines(member);
    std::string line;
    int number = 0;
    long count = -1;         // conferences the file says it names
    long named = 0;          // whole number-and-name pairs read
    long pending = -1; // a conference number whose name comes next, -1 for none
    bool damaged = false;
    bool left_out = false;   // a name past the cap
    while (count < 0 || named < count) {
        if (!lines.next(line))
            break;
        ++number;
        if (number == board_id_line) {
            const std::size_t comma = line.find(',');
            if (comma != std::string::npos)
                bbs_id_ = capped(trimmed(line.substr(comma + 1)), name_cap);
        } else if (number == conference_count_line) {
            const std::optional<long> less_one = decimal(line, 5);
            if (!less_one) {
                damaged = true;
                break;
            }
            count = *less_one + 1;
        } else if (number > conference_count_line) {
            if (pending < 0) {
                const std::optional<long> number_given = decimal(line, 5);
                // Five digits allow up to 99999, but the table holds 16-bit numbers: without this
                // check 65536 would be stored as conference 0.
                if (!number_given || *number_given > 65535) {
                    damaged = true;
                    break;
                }
                pending = *number_given;
                continue;
            }
            // A number met twice keeps its first name; past the cap, names are left out.
            const std::string name = capped(trimmed(line), name_cap);
            // A linear search, because the table is not sorted until the loop is over.
            const auto known = [&] {
                return std::any_of(names_.begin(), names_.end(),
                                   [&](const ConferenceName& n) { return n.number == pending; });
            };
            if (!name.empty() && names_.size() >= conference_cap)
                left_out = true;
            else if (!name.empty() && !known())
                names_.push_back({static_cast<std::uint16_t>(pending), name});
            pending = -1;
            // A pair counts even when its name was blank, a repeat or left out; otherwise the loop
            // would read past the declared pairs.
            ++named;
        }
    }
    std::sort(names_.begin(), names_.end(),
              [](const ConferenceName& a, const ConferenceName& b) { return a.number < b.number; });
    if (!member.failure().empty())
        damaged = true;
    if (left_out)
        notes_.push_back("CONTROL.DAT names more conferences than the " + std::to_string(conference_cap) +
                         " kept: the others have no names\n");
    if (count >= 0 && named >= count && !damaged)
        return;
    if (names_.empty())
        notes_.push_back("CONTROL.DAT is damaged or cut short: the conferences have no names\n");
    else
        notes_.push_back("CONTROL.DAT is damaged or cut short: it names only " + std::to_string(names_.size()) +
                         " of its " + std::to_string(count) + " conferences\n");
}

void PacketSideFiles::keep(SectionFile& file, dos::ByteSource& member, const char* name)
{
    const int err = file.keep(member);
    if (err != 0)
        notes_.push_back(std::string("Cannot keep ") + name + " for the run: " + dos::system_error_text(err));
}

void PacketSideFiles::keep_headers(dos::ByteSource& member)
{
    if (headers_ != nullptr)
        return; // the first one holds
    headers_ = std::make_unique<SectionFile>();
    keep(*headers_, member, "HEADERS.DAT");
}

void PacketSideFiles::keep_voting(dos::ByteSource& member)
{
    if (voting_ != nullptr)
        return;
    voting_ = std::make_unique<SectionFile>();
    keep(*voting_, member, "VOTING.DAT");
}

bool PacketSideFiles::header_fields(std::uint64_t offset, HeaderFileFields& fields)
{
    // Cleared before anything can return, so a struct reused from message to message never shows
    // the fields of an earlier one.
    fields.clear();
    if (headers_ == nullptr)
        return false;
    struct Key {
        const char* name;
        std::string HeaderFileFields::*field;
    };
    static constexpr Key keys[] = {
        {"Message-ID", &HeaderFileFields::message_id},
        {"In-Reply-To", &HeaderFileFields::in_reply_to},
        {"Subject", &HeaderFileFields::subject},
        {"To", &HeaderFileFields::to},
        {"ToNetAddr", &HeaderFileFields::to_net_addr},
        {"From", &HeaderFileFields::from},
        {"Sender", &HeaderFileFields::sender},
        {"SenderNetAddr", &HeaderFileFields::sender_net_addr},
        {"WhenWritten", &HeaderFileFields::when_written},
    };
    return headers_->find(offset, [&](std::string_view key, std::string_view value) {
        for (const Key& k : keys) {
            // The lengths are compared first: the key is a view with no terminating zero to rely
            // on, and "To" must not match the start of "ToNetAddr". Case does not matter, and a
            // key not in the table is ignored.
            if (key.size() != std::strlen(k.name) || strncasecmp(key.data(), k.name, key.size()) != 0)
                continue;
            std::string& into = fields.*k.field;
            if (into.empty()) // the first of a key twice holds
                into = capped(std::string(value), HeaderFileFields::value_cap);
            return;
        }
    });
}

bool PacketSideFiles::voting_names(std::uint64_t offset)
{
    return voting_ != nullptr && voting_->find(offset);
}

bool PacketSideFiles::is_vote(const HeaderRecord& header, std::uint64_t offset)
{
    // The status byte is asked first, so VOTING.DAT is searched only for records that it does not
    // already mark.
    return header.is_vote() || voting_names(offset);
}

std::optional<WrittenTime> parse_when_written(std::string_view value)
{
    std::size_t i = 0;
    const auto skip_blanks = [&] {
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
            ++i;
    };
    // Reads exactly n digits and moves the shared position past them. A failure may leave the
    // position midway, which is harmless because the caller then gives up at once.
    const auto digits = [&](std::size_t n, int& into) {
        if (i + n > value.size())
            return false;
        into = 0;
        for (std::size_t k = 0; k < n; ++k, ++i) {
            if (value[i] < '0' || value[i] > '9')
                return false;
            into = into * 10 + (value[i] - '0');
        }
        return true;
    };
    WrittenTime t;
    skip_blanks();
    if (!digits(4, t.year) || !digits(2, t.month) || !digits(2, t.day) || !digits(2, t.hour) ||
        !digits(2, t.minute) || !digits(2, t.second))
        return std::nullopt;
    skip_blanks();
    if (i >= value.size() || (value[i] != '+' && value[i] != '-'))
        return std::nullopt;
    const int sign = value[i++] == '-' ? -1 : 1;
    int zone_hours = 0;
    int zone_minutes = 0;
    if (!digits(2, zone_hours) || !digits(2, zone_minutes) || zone_minutes > 59 || zone_hours > 23)
        return std::nullopt;
    // The sign covers hours and minutes together: "-0530" gives -(5 * 60 + 30) = -330.
    t.zone_minutes = sign * (zone_hours * 60 + zone_minutes);
    static constexpr int month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes the table of days, an order that must stay. February
    // passes with 29 here and is settled below; second 60 is let through, as a leap second has it.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > month_days[t.month - 1] || t.hour > 23 ||
        t.minute > 59 || t.second > 60)
        return std::nullopt;
    // So 29 February is accepted in 2000 and 2024 but refused in 1900 and 2023.
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    if (t.month == 2 && t.day == 29 && !leap)
        return std::nullopt;
    return t;
}

} // namespace packet_log
