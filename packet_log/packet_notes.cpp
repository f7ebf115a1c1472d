/*
 * Words the notes about a packet's bytes and messages and writes them through say() to fd_, where
 * a negative descriptor silences them. Bytes that are lost also set lost_bytes_, whether or not
 * the note could be written, so the flag does not depend on the output.
 */
#include "packet_log/packet_notes.h"

#include "dos_runtime/fd_io.h"

namespace packet_log {

void PacketNotes::say(const std::string& line) const
{
    if (fd_ >= 0)
        dos::write_all(fd_, line.data(), line.size()); // nowhere left to say it
}

void PacketNotes::passed_over(std::uint64_t offset, std::uint64_t size, bool only_padding, bool at_end)
{
    // Padding that ends the input goes unmentioned; padding elsewhere is told, but does not count
    // as lost bytes.
    if (size == 0 || (only_padding && at_end))
        return;
    if (!only_padding)
        lost_bytes_ = true;
    say("Not a message: " + std::to_string(size) + (size == 1 ? " byte" : " bytes") + " passed over at offset " +
        std::to_string(offset) +
        (only_padding ? " (padding)\n" : "\n"));
}

namespace {
// A field of the record as it stands, its trailing spaces cut when `trimmed`; a byte
// that is not printable ASCII shown as '?'.
std::string field_text(const std::uint8_t* field, std::size_t width, bool trimmed)
{
    // A field of '12' and five spaces gives '12'; one of spaces alone gives an empty text.
    while (trimmed && width > 0 && field[width - 1] == ' ')
        --width;
    std::string text;
    for (std::size_t i = 0; i < width; ++i)
        text += field[i] >= 0x20 && field[i] < 0x7F ? static_cast<char>(field[i]) : '?';
    return text;
}
} // namespace

void PacketNotes::unreadable_block_count(const std::uint8_t* number_field, std::size_t number_width,
                                         const std::uint8_t* count_field, std::size_t count_width,
                                         std::uint64_t offset)
{
    lost_bytes_ = true;
    // The block count is shown at full width between quotes, so that blanks in it can be seen.
    say("Message " + field_text(number_field, number_width, true) + " (header at offset " + std::to_string(offset) +
        "): its block count '" + field_text(count_field, count_width, false) +
        "' is not a number; its text is taken up to the next header\n");
}

void PacketNotes::tell_counts(const std::string& log_of_0, bool mailboxes)
{
    if (killed_ > 0)
        say("Messages marked as killed, skipped: " + std::to_string(killed_) + "\n");
    // The choice of mailboxes changes only the wording here; log_of_0 must already be the name of
    // the file written to.
    if (above_two_digits_ > 0)
        say(std::string("Messages of conferences above 99, ") + (mailboxes ? "written to " : "logged in ") + log_of_0 +
            ": " + std::to_string(above_two_digits_) + " (--all-conferences gives each conference its own " +
            (mailboxes ? "mailbox" : "log") + ")\n");
}

} // namespace packet_log
