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
    if (size == 0 || (only_padding && at_end))
        return;
    if (!only_padding)
        lost_bytes_ = true;
    say("Not a message: " + std::to_string(size) + (size == 1 ? " byte" : " bytes") + " passed over at offset " +
        std::to_string(offset) +
        (only_padding ? " (padding)\n" : "\n"));
}

void PacketNotes::tell_counts(const std::string& log_of_0)
{
    if (killed_ > 0)
        say("Messages marked as killed, skipped: " + std::to_string(killed_) + "\n");
    if (above_two_digits_ > 0)
        say("Messages of conferences above 99, logged in " + log_of_0 + ": " + std::to_string(above_two_digits_) +
            " (--all-conferences gives each conference its own log)\n");
}

} // namespace packet_log
