#pragma once
// The encoded chunks of one output file, gathered so that the file gets them in a
// few large writes instead of one write each. What a failed write leaves is what
// chunk-by-chunk writing would have left: the file holds the bytes it took, and the
// console's copy runs to the end of the chunk in which the write failed.
#include <array>
#include <cstddef>
#include <cstdint>

namespace veldran {

class FileChunks {
public:
    // Room for a whole screen of most kinds; a longer one is written in parts.
    static constexpr std::size_t capacity = 32768;
    static constexpr std::size_t most_chunks = 96;

    bool empty() const { return fill_ == 0; }
    bool fits(std::size_t count) const
    {
        return chunks_ < most_chunks && count <= capacity - fill_;
    }

    // Only when the chunk fits.
    void add(const std::uint8_t* bytes, std::size_t count);

    // Writes the gathered bytes to fd and empties the buffer. Each chunk the file took,
    // and the one that failed, is then handed to copy_chunk(bytes, count). Returns 0,
    // or the error number of the failed write.
    template <typename CopyChunk>
    int write_to(int fd, CopyChunk copy_chunk)
    {
        std::size_t written = 0;
        const int error = write_bytes(fd, written);
        std::size_t start = 0;
        for (std::size_t i = 0; i < chunks_; ++i) {
            copy_chunk(bytes_.data() + start, ends_[i] - start);
            if (error != 0 && ends_[i] > written)
                break;
            start = ends_[i];
        }
        fill_ = 0;
        chunks_ = 0;
        return error;
    }

private:
    int write_bytes(int fd, std::size_t& written) const;

    std::array<std::uint8_t, capacity> bytes_;
    std::array<std::size_t, most_chunks> ends_; // where each chunk ends in bytes_
    std::size_t fill_ = 0;
    std::size_t chunks_ = 0;
};

} // namespace veldran
