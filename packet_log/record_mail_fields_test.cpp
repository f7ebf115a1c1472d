// The mail fields a header record gives, kept over a packet by the fields' bytes,
// against the same fields made anew for each record.
#include "packet_log/heading_fields.h"
#include "packet_log/mail_text.h"
#include "packet_log/record_mail_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace packet_log;

std::string described(const MailFields& f)
{
    std::string d = f.from_name + "|" + f.from_address + "|" + std::to_string(f.from_atoms) + "|" + f.to_name +
                    "|" + f.to_address + "|" + std::to_string(f.to_atoms) + "|" + f.subject + "|" +
                    std::to_string(f.subject_plain) + "|" + f.number + "|" + std::to_string(f.conference) + "|" +
                    f.message_id + "|" + f.in_reply_to + "|" + f.unreadable_date + "|";
    if (f.date)
        for (int v : {f.date->year, f.date->month, f.date->day, f.date->hour, f.date->minute, f.date->second,
                      f.date->zone_minutes, int(f.date->zone_known), f.date->weekday})
            d += std::to_string(v) + ",";
    else
        d += "no date";
    return d;
}

void put(std::array<std::uint8_t, heading_layout::size>& fields, std::size_t at, std::size_t width,
         const std::string& value)
{
    std::memset(fields.data() + at, ' ', width);
    std::memcpy(fields.data() + at, value.data(), std::min(width, value.size()));
}

// Records whose fields come from tables of the forms packets hold (and damaged ones),
// the names more than the kept places, so that places are taken over again and again.
TEST(RecordMailFields, KeptFieldsGiveWhatFieldsMadeAnewGive)
{
    using namespace std::string_literals;
    const std::vector<std::string> numbers = {"      1", "417", "0000000", "  00120", "", " 1 2", "12\0\0\0\0\0"s,
                                              "abc", "\0\0\0\0\0\0\0"s, "9999999", "12 \0 "s, "\0"s + "12"};
    const std::vector<std::string> references = {"", "0", "      0", "    400", "400", "00", "4 0", "x", "0000001",
                                                 "\0\0\0\0\0\0\0"s};
    const std::vector<std::string> dates = {"05-12-91", "02-29-00", "02-29-99", "13-01-91", "05/12/91", "05-12/91",
                                            "",         "5-12-91",  "12-31-79", "01-01-80", "00-10-20", "05-12-9\0"s};
    const std::vector<std::string> times = {"21:03", "00:00", "23:59", "24:00", "23:60", "2103", "", "9:03",
                                            "21:0\0"s};
    std::vector<std::string> names = {"All", "John Doe", "  Leading", "Jos\x82", "a=?b", "Two  Spaces", "",
                                      "O'Brien, Pat", "Name\0With\0NULs"s, std::string(25, 'x'), "\t\x01\x7F"};
    for (int i = 0; i < 150; ++i)
        names.push_back("Sysop " + std::to_string(i));
    const std::vector<std::string> subjects = {"Hello", "Re: Hello", "", "  spaced  out", "=?UTF-8?Q?x?=",
                                               "caf\x82 au lait", "Tab\there", std::string(25, '!'), "a\0b"s};

    const std::vector<std::string> conference_names = {"", "General", "Net Chat \xC3\x9C", "Caf\x82",
                                                       std::string(54, 'n'), std::string(55, 'n'), "a  b", "=?x"};

    std::mt19937 random(26);
    auto pick = [&](const std::vector<std::string>& table) { return table[random() % table.size()]; };
    // A domain that leaves room, and one that leaves an ID of a long number none.
    for (const std::string& domain : {std::string("vert.invalid"), std::string(46, 'd') + ".invalid"}) {
        RecordMailFields kept(domain);
        MailFields fast;
        MailFields plain;
        int heads_put = 0;
        for (int i = 0; i < 20000; ++i) {
            // (The fields lie inside a whole record, as the fast reads go past a field.)
            std::array<std::uint8_t, 128> record{};
            std::array<std::uint8_t, heading_layout::size> fields{};
            put(fields, heading_layout::number, 7, pick(numbers));
            // Mostly days that can be read, from the first record on.
            put(fields, heading_layout::date, 8, i == 0 ? dates[0] : random() % 2 ? dates[random() % 3] : pick(dates));
            put(fields, heading_layout::time, 5, i == 0 ? times[0] : random() % 2 ? times[random() % 3] : pick(times));
            // A few names and subjects most of the time, as in a packet.
            put(fields, heading_layout::addressee, 25, random() % 4 ? names[random() % 4] : pick(names));
            put(fields, heading_layout::sender, 25, random() % 4 ? names[1 + random() % 3] : pick(names));
            put(fields, heading_layout::subject, 25, pick(subjects));
            put(fields, heading_layout::reference, 7, pick(references));
            std::memcpy(record.data() + 1, fields.data(), fields.size());
            const int conference = random() % 3 == 0 ? 4001 : static_cast<int>(random() % 300);
            const std::uint64_t offset = 128 * (1 + random() % 1000);
            fill_record_mail_fields(record.data() + 1, conference, offset, domain, plain);
            kept.fill(record.data() + 1, conference, offset, fast);
            ASSERT_EQ(described(fast), described(plain)) << "record " << i;

            // The head put from kept lines, where it is put (a number of digits, fields
            // that stand as they are), is the head of those fields.
            const std::string name = random() % 4 ? conference_names[random() % 3] : pick(conference_names);
            plain.conference_name = name.empty() ? "" : head_text_from_side_file(name);
            char kept_head[plain_mail_head_room];
            const std::size_t kept_size = kept.put_head(record.data() + 1, conference, name, kept_head);
            heads_put += kept_size > 0 ? 1 : 0;
            if (kept_size > 0) {
                ASSERT_EQ(std::string(kept_head, kept_size), mail_head(plain)) << "record " << i;
            }
        }
        // (Many records here are of forms a head is put for.)
        EXPECT_GT(heads_put, 200) << domain;
    }
}

} // namespace
