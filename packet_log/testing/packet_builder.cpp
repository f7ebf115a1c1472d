/*
 * Builds the bytes of a QWK message file in memory from TestMessage values, along with the heading
 * text that belongs to a message. packet() puts one opening record before the messages, and each
 * message is a header record followed by its text in whole 128-byte blocks. The header's block
 * count and the text itself both go through padded_text(), so they agree unless a test sets the
 * count.
 */
#include "packet_log/testing/packet_builder.h"

#include "test_support/scratch_dir.h"

#include <algorithm>

namespace packet_test {

namespace {
constexpr std::size_t record = 128;

// Longer text is cut at the width, and shorter text leaves the blanks already in the record. The
// record must reach past the offset beforehand, as nothing here makes it grow.
void put(std::string& rec, std::size_t offset, std::size_t width, const std::string& text)
{
    std::copy_n(text.begin(), std::min(width, text.size()), rec.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::string padded_text(const std::string& text)
{
    std::string t = text;
    // Rounds up to whole records: 130 characters become 256, 128 stay 128, and an empty text gets
    // no block.
    t.resize((t.size() + record - 1) / record * record, ' ');
    return t;
}

std::string crlf(const std::string& s)
{
    return testing_support::dos_text(s);
}

std::string cut(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
} // namespace

std::string qwk_lines(const std::vector<std::string>& lines)
{
    std::string t;
    for (const auto& l : lines)
        t += l + qwk_line_end;
    return t;
}

std::string header_record(const TestMessage& m)
{
    std::string rec(record, ' ');
    rec[0] = m.status;
    put(rec, 1, 7, m.number);
    put(rec, 8, 8, m.date);
    put(rec, 16, 5, m.time);
    put(rec, 21, 25, m.to);
    put(rec, 46, 25, m.from);
    put(rec, 71, 25, m.subject);
    put(rec, 108, 8, m.reference);
    // The header counts as a block too, so 130 characters of text give 3 and an empty text gives
    // 1. A block_count set by the test goes in as it stands, even one that contradicts the text.
    const std::string count = m.block_count.empty()
                                  ? std::to_string(1 + padded_text(m.text).size() / record)
                                  : m.block_count;
    put(rec, 116, 6, count);
    rec[122] = static_cast<char>(m.active);
    // The number is split over two bytes, low one first: conference 300 is 44 here and 1 in the
    // next.
    rec[123] = static_cast<char>(m.conference);
    rec[124] = static_cast<char>(m.conference_high);
    return rec;
}

std::string message_records(const TestMessage& m)
{
    return header_record(m) + padded_text(m.text);
}

std::string packet(const std::vector<TestMessage>& messages)
{
    std::string p = "Produced by the packet tests";
    // Filled to a full record, so that the first message's header starts at offset 128.
    p.resize(record, ' ');
    for (const auto& m : messages)
        p += message_records(m);
    return p;
}

std::string logged_heading(const TestMessage& m)
{
    // Cuts to the widths header_record() uses. Date and time keep their padding, so "9:03" shows
    // as "(9:03 )"; the other fields lose their trailing blanks through cut().
    auto field = [](const std::string& s, std::size_t width) {
        std::string f = s.substr(0, width);
        f.resize(width, ' ');
        return f;
    };
    return crlf("\nDate: " + field(m.date, 8) + " (" + field(m.time, 5) + ")              Number: " +
                cut(field(m.number, 7)) + "\n  To: " + cut(field(m.to, 25)) +
                "\nFrom: " + cut(field(m.from, 25)) + "\nSubj: " + cut(field(m.subject, 25)) + "\n\n");
}

} // namespace packet_test
