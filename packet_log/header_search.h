#pragma once
#include "packet_log/message_header.h"
#include "packet_log/packet_input.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace packet_log {

// Reads the input byte by byte up to the first message header: an active flag
// (0xE1) that is the 122nd to 255th byte after the last line end (0xE3 or line
// feed) or the start of the input, and the 5 bytes after it. The header is the
// last 128 bytes read. Returns false when the input ends first; then
// `beyond_first_record` (when given) tells whether a byte other than padding (NUL,
// space, 0x1A) came after the input's first 128 bytes, the packet's first record.
bool find_first_header(PacketInput& input, MessageHeader& header, bool* beyond_first_record = nullptr);

// What a search from a record that is no header passed over.
struct PassedOver {
    bool header_found = false;
    std::uint64_t size = 0;   // bytes before the header found, or all of them
    bool only_padding = true; // each of them a NUL, a space or 0x1A
};

// The same search again, begun at a record where a header should have been: the
// record's bytes (`first`, up to 128 of them) count as the start of the input, then
// the input's bytes follow.
PassedOver find_next_header(const std::uint8_t* first, std::size_t first_size, PacketInput& input,
                            MessageHeader& header);

// Where the text of a message goes, a piece at a time.
using TextPieces = std::function<void(const std::uint8_t* text, std::size_t n)>;

// The same search from the input's next byte, for the text of a message whose block
// count cannot be read: every byte passed over before the header found (or up to the
// end of the input) is handed to `text`, in order.
PassedOver find_header_after_text(PacketInput& input, MessageHeader& header, const TextPieces& text);

} // namespace packet_log
