#pragma once
#include "dos_runtime/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace packet_log {

// The packet as one buffered binary stream (no translation of line ends, no end of
// input at 0x1A), read from a byte source: standard input, or the MESSAGES.DAT
// member of an archive on it. Its three kinds of read always take the bytes in
// input order. A read that fails ends the input, and failure() says so.
class PacketInput {
public:
    static constexpr std::size_t stream_buffer_size = 65536;

    explicit PacketInput(dos::ByteSource& source) : source_(source) {}
    PacketInput(const PacketInput&) = delete;
    PacketInput& operator=(const PacketInput&) = delete;

    // The next byte, or -1 at the end of the input.
    int get_byte();

    // Reads one item of `size` bytes; false when fewer came.
    bool read_item(std::uint8_t* item, std::size_t size);

    // Reads up to n bytes and returns how many came; fewer only at the end of the input.
    std::size_t read_raw(std::uint8_t* into, std::size_t n);

    // Takes up to n bytes where they lie in the buffer: fewer when the buffer ends
    // first, none only at the end of the input. `bytes` stays valid until the next
    // read.
    std::size_t take_in_place(std::size_t n, const std::uint8_t*& bytes);

    // How many bytes have been taken from the input so far.
    std::uint64_t bytes_taken() const { return taken_ - (end_ - start_); }

    // The message for standard error when a read failed; empty when none did.
    const std::string& failure() const { return source_.failure(); }

    // A stop signal ended the input: what was being read is no whole message.
    bool stopped() const { return source_.stopped(); }

private:
    bool fill();

    dos::ByteSource& source_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::uint64_t taken_ = 0; // bytes the buffer has been filled with
    bool ended_ = false;
    std::uint8_t buffer_[stream_buffer_size];
};

} // namespace packet_log
