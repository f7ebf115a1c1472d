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
        if (!is_padding(static_cast<std::uint8_t>(c))) {
            if (first_non_padding_ == none)
                first_non_padding_ = count_;
            last_non_padding_ = count_;
        }
        ++count_;
        return c;
    }

    std::uint64_t count() const { return count_; }

    // Whether the first `n` bytes taken were padding only.
    bool only_padding_in_first(std::uint64_t n) const { return first_non_padding_ >= n; }
    // Whether a byte after the first `n` was not padding.
    bool other_than_padding_after(std::uint64_t n) const
    {
        return last_non_padding_ != none && last_non_padding_ >= n;
    }

private:
    static constexpr std::uint64_t none = ~std::uint64_t{0};

    const std::uint8_t* first_;
    std::size_t first_size_;
    std::size_t taken_first_ = 0;
    PacketInput& input_;
    std::uint64_t count_ = 0;
    std::uint64_t first_non_padding_ = none;
    std::uint64_t last_non_padding_ = none;
};

// Hands the bytes a search passed over to a message's text, once they are known to
// be no part of the header it may still find: those more than 128 bytes back.
class PassedText {
public:
    PassedText(const SearchRing& ring, const TextPieces* text) : ring_(ring), text_(text) {}

    // After each byte: a whole record's worth is handed on, while the ring holds it.
    void byte_stored(std::uint64_t count)
    {
        if (text_ != nullptr && count - handed_ >= ring_size)
            hand_up_to(count, count - MessageHeader::size);
    }
    // At the end of the search, with the header found or without.
    void search_ended(std::uint64_t count, bool header_found)
    {
        if (text_ == nullptr)
            return;
        const std::uint64_t header_part = header_found ? MessageHeader::size : 0;
        hand_up_to(count, count > header_part ? count - header_part : 0);
    }

private:
    static constexpr std::uint64_t ring_size = 256;

    // The bytes from handed_ up to `end`, when `count` bytes have been read.
    void hand_up_to(std::uint64_t count, std::uint64_t end)
    {
        std::array<std::uint8_t, ring_size> piece;
        std::size_t n = 0;
        for (; handed_ < end; ++handed_)
            piece[n++] = ring_.bytes[static_cast<std::uint8_t>(ring_.w - (count - handed_))];
        if (n > 0)
            (*text_)(piece.data(), n);
    }

    const SearchRing& ring_;
    const TextPieces* text_;
    std::uint64_t handed_ = 0;
};

bool search(SearchBytes& bytes, MessageHeader& header, const TextPieces* text = nullptr)
{
    SearchRing ring;
    PassedText passed(ring, text);
    for (;;) {
        const int c = bytes.next();
        if (c < 0) {
            passed.search_ended(bytes.count(), false);
            return false;
        }
        const auto b = static_cast<std::uint8_t>(c);
        ring.store(b);
        passed.byte_stored(bytes.count());
        if (b == HeaderRecord::active_flag && ring.since_line_start() >= min_flag_distance) {
            for (int i = 0; i < bytes_after_flag; ++i) {
                const int more = bytes.next();
                if (more < 0) {
                    passed.search_ended(bytes.count(), false);
                    return false;
                }
                ring.store(static_cast<std::uint8_t>(more));
                passed.byte_stored(bytes.count());
            }
            for (std::size_t i = 0; i < MessageHeader::size; ++i)
                header.bytes[i] = ring.bytes[static_cast<std::uint8_t>(ring.w - MessageHeader::size + i)];
            passed.search_ended(bytes.count(), true);
            return true;
        }
        if (b == qwk_line_end || b == line_feed)
            ring.s = ring.w;
        else if (ring.s == ring.w)
            ring.s = static_cast<std::uint8_t>(ring.w + 1); // 256 bytes without a line end
    }
}
} // namespace

bool find_first_header(PacketInput& input, MessageHeader& header, bool* beyond_first_record)
{
    SearchBytes bytes(nullptr, 0, input);
    const bool found = search(bytes, header);
    if (beyond_first_record != nullptr)
        *beyond_first_record = !found && bytes.other_than_padding_after(HeaderRecord::size);
    return found;
}

namespace {
PassedOver search_from(const std::uint8_t* first, std::size_t first_size, PacketInput& input,
                       MessageHeader& header, const TextPieces* text)
{
    SearchBytes bytes(first, first_size, input);
    PassedOver passed;
    passed.header_found = search(bytes, header, text);
    // A header found as soon as it could be begins a byte before the search did (its
    // unread status byte): nothing was passed over.
    const std::uint64_t header_part = passed.header_found ? MessageHeader::size : 0;
    passed.size = bytes.count() > header_part ? bytes.count() - header_part : 0;
    passed.only_padding = bytes.only_padding_in_first(passed.size);
    return passed;
}
} // namespace

PassedOver find_next_header(const std::uint8_t* first, std::size_t first_size, PacketInput& input,
                            MessageHeader& header)
{
    return search_from(first, first_size, input, header, nullptr);
}

PassedOver find_header_after_text(PacketInput& input, MessageHeader& header, const TextPieces& text)
{
    return search_from(nullptr, 0, input, header, &text);
}

} // namespace packet_log
