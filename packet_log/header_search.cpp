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

// Padders fill a packet's last record, or put whole records after it, with these.
bool is_padding(std::uint8_t b)
{
    return b == 0x00 || b == ' ' || b == 0x1A;
}

// The bytes of a search: those given first, then the input's.
class SearchBytes {
public:
    SearchBytes(const std::uint8_t* first, std::size_t first_size, PacketInput& input)
        : first_(first), first_size_(first_size), input_(input)
    {
    }

    // The next byte, or -1 at the end of the input.
    int next()
    {
        int c = -1;
        if (taken_first_ < first_size_)
            c = first_[taken_first_++];
        else
            c = input_.get_byte();
        if (c < 0)
            return c;
        if (!is_padding(static_cast<std::uint8_t>(c)) && first_non_padding_ == none)
            first_non_padding_ = count_;
        ++count_;
        return c;
    }

    std::uint64_t count() const { return count_; }

    // Whether the first `n` bytes taken were padding only.
    bool only_padding_in_first(std::uint64_t n) const { return first_non_padding_ >= n; }

private:
    static constexpr std::uint64_t none = ~std::uint64_t{0};

    const std::uint8_t* first_;
    std::size_t first_size_;
    std::size_t taken_first_ = 0;
    PacketInput& input_;
    std::uint64_t count_ = 0;
    std::uint64_t first_non_padding_ = none;
};

bool search(SearchBytes& bytes, MessageHeader& header)
{
    SearchRing ring;
    for (;;) {
        const int c = bytes.next();
        if (c < 0)
            return false;
        const auto b = static_cast<std::uint8_t>(c);
        ring.store(b);
        if (b == HeaderRecord::active_flag && ring.since_line_start() >= min_flag_distance) {
            for (int i = 0; i < bytes_after_flag; ++i) {
                const int more = bytes.next();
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
} // namespace

bool find_first_header(PacketInput& input, MessageHeader& header)
{
    SearchBytes bytes(nullptr, 0, input);
    return search(bytes, header);
}

PassedOver find_next_header(const std::uint8_t* first, std::size_t first_size, PacketInput& input,
                            MessageHeader& header)
{
    SearchBytes bytes(first, first_size, input);
    PassedOver passed;
    passed.header_found = search(bytes, header);
    // A header found as soon as it could be begins a byte before the search did (its
    // unread status byte): nothing was passed over.
    const std::uint64_t header_part = passed.header_found ? MessageHeader::size : 0;
    passed.size = bytes.count() > header_part ? bytes.count() - header_part : 0;
    passed.only_padding = bytes.only_padding_in_first(passed.size);
    return passed;
}

} // namespace packet_log
