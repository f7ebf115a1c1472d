#pragma once
#include <cstddef>
#include <cstdint>

namespace packet_log {

// The packet on standard input as one buffered binary stream (no translation of
// line ends, no end of input at 0x1A). Its three kinds of read always take the
// bytes in input order. A read error counts as the end of the input.
class PacketInput {
public:
    static constexpr std::size_t stream_buffer_size = 8192;
    static constexpr std::size_t device_buffer_size = 512; // a terminal keeps a small buffer

    explicit PacketInput(int fd);
    PacketInput(const PacketInput&) = delete;
    PacketInput& operator=(const PacketInput&) = delete;

    // The next byte, or -1 at the end of the input.
    int get_byte();

    // Reads one item of `size` bytes; false when fewer came.
    bool read_item(std::uint8_t* item, std::size_t size);

    // Reads up to n bytes and returns how many came; fewer only at the end of the input.
    std::size_t read_raw(std::uint8_t* into, std::size_t n);

private:
    bool fill();

    int fd_;
    std::size_t buffer_size_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    std::uint8_t buffer_[stream_buffer_size];
};

} // namespace packet_log
