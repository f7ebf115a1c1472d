#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace packet_log {

// What the converter says on standard error about the packet itself: each stretch
// of bytes passed over where a header should have been, and at the end of the run
// the killed messages skipped and the messages of conferences above 99 that went to
// the log of conference 0.
class PacketNotes {
public:
    // Notes go to the descriptor; -1 keeps them quiet but still counts them.
    explicit PacketNotes(int fd = 2) : fd_(fd) {}

    // A stretch that began at `offset` of the input. One of padding only that ends
    // the input is no news and is not told.
    void passed_over(std::uint64_t offset, std::uint64_t size, bool only_padding, bool at_end);
    void killed_message_skipped() { ++killed_; }
    // A message header whose block count is no number: its text was taken up to the
    // next header found. Damage, as a stretch passed over is.
    void unreadable_block_count(const std::uint8_t* number_field, std::size_t number_width,
                                const std::uint8_t* count_field, std::size_t count_width, std::uint64_t offset);
    void message_above_two_digits() { ++above_two_digits_; }

    // The counts, one line each when there is something to count; `log_of_0` is the
    // name of conference 0's log (its mailbox when `mailboxes` is set).
    void tell_counts(const std::string& log_of_0, bool mailboxes = false);

    std::uint64_t killed() const { return killed_; }

    // Whether a stretch passed over held a byte that is not padding, or a header's
    // block count could not be read.
    bool lost_bytes() const { return lost_bytes_; }

private:
    void say(const std::string& line) const;

    int fd_;
    bool lost_bytes_ = false;
    std::uint64_t killed_ = 0;
    std::uint64_t above_two_digits_ = 0;
};

} // namespace packet_log
