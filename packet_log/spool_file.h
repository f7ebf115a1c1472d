#pragma once
#include "dos_runtime/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace packet_log {

// An archive member kept for later in a file of its own that has no name (made in
// TMPDIR, else /tmp, and gone with the descriptor): written once, then read from its
// start as a byte source, or at any place.
class SpoolFile final : public dos::ByteSource {
public:
    SpoolFile() = default;
    ~SpoolFile() override;
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    // Makes the file; 0, or the error number.
    int create();
    bool is_open() const { return fd_ >= 0; }
    // Appends n bytes; 0, or the error number.
    int append(const void* bytes, std::size_t n);
    std::uint64_t size() const { return size_; }
    // Makes the file `size` bytes long, the bytes added zeros; 0, or the error number.
    int resize(std::uint64_t size);
    // Writes n bytes at `position`, within the file; 0, or the error number.
    int write_at(std::uint64_t position, const void* bytes, std::size_t n);

    // Reads up to n bytes at `position`; how many came (0 at the end, or on a failure
    // that failure() then tells).
    std::size_t read_at(std::uint64_t position, std::uint8_t* into, std::size_t n);
    // How many bytes reads have brought back so far.
    std::uint64_t bytes_read() const { return bytes_read_; }

    // A failure met while the member was kept, told by failure() once every byte
    // kept has been read, as it would have been had the member been read directly.
    void carry_failure(std::string failure) { carried_failure_ = std::move(failure); }

    // As a byte source: from its start, once over.
    std::size_t read(std::uint8_t* into, std::size_t n) override;
    const std::string& failure() const override { return failure_; }
    // A stop signal ended the reading from the start (as it ends standard input's).
    bool stopped() const override { return stopped_; }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t read_position_ = 0;
    std::uint64_t bytes_read_ = 0;
    std::string failure_;
    std::string carried_failure_;
    bool stopped_ = false;
};

} // namespace packet_log
