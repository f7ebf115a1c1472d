#include "packet_log/header_search.h"

#include <array>

namespace packet_log {

namespace {
constexpr unsigned min_flag_distance = 122; // the flag's offset in its record, plus one
constexpr int bytes_after_flag = 5;
constexpr std::uint8_t qwk_line_end = 0xE3;
constexpr std::uint8_t line_feed = 0x0A;

// The last 256 bytes read; the indexes wrap by being 8 bits wide.
struct SearchRing {
    std::array<std::uint8_t, 256> bytes{};
    std::uint8_t w = 0; // where the next byte goes
    std::uint8_t s = 0; // just after the last line end

    void store(std::uint8_t b) { bytes[w++] = b; }
    unsigned since_line_start() const { return static_cast<std::uint8_t>(w - s); }
};
} // namespace

bool find_first_header(PacketInput& input, MessageHeader& header)
{
    SearchRing ring;
    for (;;) {
        const int c = input.get_byte();
        if (c < 0)
            return false;
        const auto b = static_cast<std::uint8_t>(c);
        ring.store(b);
        if (b == HeaderRecord::active_flag && ring.since_line_start() >= min_flag_distance) {
            for (int i = 0; i < bytes_after_flag; ++i) {
                const int more = input.get_byte();
                if (more < 0)
                    return false;
                ring.store(static_cast<std::uint8_t>(more));
            }
            for (std::size_t i = 0; i < MessageHeader::size; ++i)
                header.bytes[i] = ring.bytes[static_cast<std::uint8_t>(ring.w - MessageHeader::size + i)];
            return true;
        }
        if (b == qwk_line_end || b == line_feed)
            ring.s = ring.w;
        else if (ring.s == ring.w)
            ring.s = static_cast<std::uint8_t>(ring.w + 1); // 256 bytes without a line end
    }
}

} // namespace packet_log
