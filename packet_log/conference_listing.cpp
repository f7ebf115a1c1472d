/*
 * Counts a packet's records by conference as they are read and prints the counts as tab-separated
 * lines with totals, storing no message text. Each begin_message counts its record at once, and
 * abandon_message takes that record back, with last_conference_ telling it which counter to lower.
 * text() reads the finished counters, so it belongs after the reading.
 */
#include "packet_log/conference_listing.h"

#include "dos_runtime/conference_log_name.h"
#include "dos_runtime/cp437_glyphs.h"

#include <utility>

namespace packet_log {

namespace {

// Strict: overlong forms, surrogates, values above 0x10FFFF and a character cut off by the end all
// fail; empty text passes.
bool is_utf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;
        unsigned least = 0;
        if (c < 0x80)
            more = 0;
        else if ((c & 0xE0) == 0xC0)
            more = 1, least = 0x80;
        else if ((c & 0xF0) == 0xE0)
            more = 2, least = 0x800;
        else if ((c & 0xF8) == 0xF0)
            more = 3, least = 0x10000;
        else
            return false;
        if (more > 0 && i + more >= text.size())
            return false;
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        unsigned value = more == 0 ? c : c & (0x3F >> more);
        for (std::size_t k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            value = value << 6 | (d & 0x3F);
        }
        if (more > 0 && (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)))
            return false;
        i += more + 1;
    }
    return true;
}

std::string counted(std::uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string name_for_terminal(std::string_view name)
{
    // Decided once for the whole name: one malformed byte sends every byte from 0x80 up through
    // the code page 437 table.
    const bool utf8 = is_utf8(name);
    std::string shown;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            shown += ' ';
        else if (c >= 0x80 && !utf8)
            shown += dos::cp437_glyph(c);
        else
            shown += ch;
    }
    return shown;
}

// The empty parentheses zero the counters. The side files are held by reference and must outlive
// the listing.
ConferenceListing::ConferenceListing(std::string prefix, bool mailboxes, const PacketSideFiles& side_files)
    : prefix_(std::move(prefix)), mailboxes_(mailboxes), side_files_(side_files),
      messages_(new std::uint32_t[conference_count]())
{
}

void ConferenceListing::begin_message(const PacketMessage& message)
{
    if (message.vote) {
        ++vote_total_;
        last_conference_ = -1;
        return;
    }
    // Indexes messages_ unchecked, so the number must lie in 0 to 65535.
    last_conference_ = message.conference;
    ++messages_[message.conference];
    ++message_total_;
}

// At most once per begin_message: last_conference_ is not reset, so a second call would subtract
// again.
void ConferenceListing::abandon_message()
{
    if (last_conference_ < 0) {
        --vote_total_;
        return;
    }
    --messages_[last_conference_];
    --message_total_;
}

std::string ConferenceListing::destination_name(int conference) const
{
    return mailboxes_ ? dos::conference_mailbox_name(prefix_, conference)
                      : dos::conference_log_name(prefix_, conference);
}

std::string ConferenceListing::text(std::uint64_t killed_skipped) const
{
    std::string out;
    for (int conference = 0; conference < conference_count; ++conference) {
        if (messages_[conference] == 0)
            continue;
        const std::string_view name = side_files_.conference_name(conference);
        // Control bytes in a name become spaces, so a tab or line feed in it cannot break the
        // line's four fields.
        out += std::to_string(conference) + '\t' + std::to_string(messages_[conference]) + '\t' +
               destination_name(conference) + '\t' + (name.empty() ? std::string("-") : name_for_terminal(name)) +
               '\n';
    }
    out += "Total: " + counted(message_total_, "message", "messages") + ", " +
           counted(vote_total_, "vote or poll record", "vote or poll records") + ", " +
           counted(killed_skipped, "killed message skipped", "killed messages skipped") + "\n";
    return out;
}

} // namespace packet_log
