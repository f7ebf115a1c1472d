#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dos::text_scan {

inline constexpr std::uint8_t end_of_file_mark = 0x1A;

// The first line feed, carriage return, end-of-file mark or NUL among the n bytes,
// or their end.
inline __attribute__((always_inline)) const std::uint8_t* first_special(const std::uint8_t* from, std::size_t n)
{
    const std::uint8_t* const end = from + n;
#if defined(__SSE2__)
    // One pass, sixteen bytes at a time, all four bytes looked for at once.
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i carriage_return = _mm_set1_epi8('\r');
    const __m128i mark = _mm_set1_epi8(static_cast<char>(end_of_file_mark));
    const __m128i nul = _mm_setzero_si128();
    auto hits_in = [&](const std::uint8_t* at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, line_feed),
                                                       _mm_cmpeq_epi8(block, carriage_return)),
                                          _mm_or_si128(_mm_cmpeq_epi8(block, mark),
                                                       _mm_cmpeq_epi8(block, nul)));
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)));
    };
    // Most lines end within 64 bytes: those are looked at whole, so that where in
    // them the line ends decides no branch.
    if (end - from >= 64) {
        const std::uint64_t found = hits_in(from) | hits_in(from + 16) << 16 | hits_in(from + 32) << 32 |
                                    hits_in(from + 48) << 48;
        if (found != 0)
            return from + __builtin_ctzll(found);
        from += 64;
    }
    for (; end - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, line_feed),
                                                       _mm_cmpeq_epi8(block, carriage_return)),
                                          _mm_or_si128(_mm_cmpeq_epi8(block, mark),
                                                       _mm_cmpeq_epi8(block, nul)));
        if (const int found = _mm_movemask_epi8(hits))
            return from + __builtin_ctz(static_cast<unsigned>(found));
    }
    for (; from < end; ++from) {
        if (*from == '\n' || *from == '\r' || *from == end_of_file_mark || *from == 0)
            return from;
    }
    return end;
#else
    // Each search stops where the one before found its byte.
    const std::uint8_t* stop = end;
    for (const int special : {int{'\n'}, int{'\r'}, int{end_of_file_mark}, 0}) {
        if (const void* found = std::memchr(from, special, static_cast<std::size_t>(stop - from)))
            stop = static_cast<const std::uint8_t*>(found);
    }
    return stop;
#endif
}

} // namespace dos::text_scan
