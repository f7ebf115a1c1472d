#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace packet_log {

// Sixteen bytes of text looked at together: where some of a few byte values lie in
// them, and all sixteen stored at once. With SSE2 a block is one register; without
// it, an array walked byte by byte.
class ByteBlock {
public:
    static constexpr std::size_t size = 16;

    // The sixteen bytes at p.
    static ByteBlock load(const std::uint8_t* p)
    {
        ByteBlock block;
#if defined(__SSE2__)
        block.bytes_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
#else
        std::memcpy(block.bytes_.data(), p, size);
#endif
        return block;
    }

    // Stores all sixteen bytes at `to`.
    void store(char* to) const
    {
#if defined(__SSE2__)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes_);
#else
        std::memcpy(to, bytes_.data(), size);
#endif
    }

    // The same bytes with every NUL made a space.
    ByteBlock with_nuls_as_spaces() const
    {
        ByteBlock block;
#if defined(__SSE2__)
        const __m128i nuls = _mm_cmpeq_epi8(bytes_, _mm_setzero_si128());
        block.bytes_ = _mm_or_si128(bytes_, _mm_and_si128(nuls, _mm_set1_epi8(' ')));
#else
        for (std::size_t i = 0; i < size; ++i)
            block.bytes_[i] = bytes_[i] == 0 ? ' ' : bytes_[i];
#endif
        return block;
    }

    // Bit i is set when byte i is not `value`.
    unsigned positions_other_than(std::uint8_t value) const
    {
        return ~positions_of(std::array<std::uint8_t, 1>{value}) & 0xFFFFu;
    }

    // Bit i is set when byte i is one of the values.
    template <std::size_t N>
    unsigned positions_of(const std::array<std::uint8_t, N>& values) const
    {
        return positions_of(values, std::make_index_sequence<N>{});
    }

private:
    template <std::size_t N, std::size_t... I>
    unsigned positions_of(const std::array<std::uint8_t, N>& values, std::index_sequence<I...>) const
    {
#if defined(__SSE2__)
        const __m128i none = _mm_setzero_si128();
        const __m128i hits = (none | ... | _mm_cmpeq_epi8(bytes_, _mm_set1_epi8(static_cast<char>(values[I]))));
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
#else
        unsigned bits = 0;
        for (std::size_t i = 0; i < size; ++i)
            if (((bytes_[i] == values[I]) || ...))
                bits |= 1u << i;
        return bits;
#endif
    }

#if defined(__SSE2__)
    __m128i bytes_;
#else
    std::array<std::uint8_t, size> bytes_;
#endif
};

} // namespace packet_log
