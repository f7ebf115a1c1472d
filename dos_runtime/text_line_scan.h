#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dos::text_scan {

inline constexpr std::uint8_t end_of_file_mark = 0x1A;

// A bit for each of the 64 bytes from `from` that is a line feed, carriage return,
// end-of-file mark or NUL (bit i for byte i).
inline __attribute__((always_inline)) std::uint64_t specials_in_64(const std::uint8_t* from)
{
#if defined(__SSE2__)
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
    return hits_in(from) | hits_in(from + 16) << 16 | hits_in(from + 32) << 32 | hits_in(from + 48) << 48;
#else
    std::uint64_t found = 0;
    for (unsigned i = 0; i < 64; ++i) {
        const std::uint8_t c = from[i];
        if (c == '\n' || c == '\r' || c == end_of_file_mark || c == 0)
            found |= std::uint64_t{1} << i;
    }
    return found;
#endif
}

// The first line feed, carriage return, end-of-file mark or NUL among the n bytes,
// or their end.
inline __attribute__((always_inline)) const std::uint8_t* first_special(const std::uint8_t* from, std::size_t n)
{
    const std::uint8_t* const end = from + n;
    // Most lines end within 64 bytes: those are looked at whole, so that where in
    // them the line ends decides no branch.
    if (n >= 64) {
        if (const std::uint64_t found = specials_in_64(from))
            return from + __builtin_ctzll(found);
        from += 64;
    }
#if defined(__SSE2__)
    // Sixteen bytes at a time, all four bytes looked for at once.
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i carriage_return = _mm_set1_epi8('\r');
    const __m128i mark = _mm_set1_epi8(static_cast<char>(end_of_file_mark));
    const __m128i nul = _mm_setzero_si128();
    for (; end - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, line_feed),
                                                       _mm_cmpeq_epi8(block, carriage_return)),
                                          _mm_or_si128(_mm_cmpeq_epi8(block, mark),
                                                       _mm_cmpeq_epi8(block, nul)));
        if (const int found = _mm_movemask_epi8(hits))
            return from + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    for (; from < end; ++from) {
        if (*from == '\n' || *from == '\r' || *from == end_of_file_mark || *from == 0)
            return from;
    }
    return end;
}

// How many blanks (0x20) stand at the end of the n bytes before `end`, read
// backwards from there and never before end - n. Sixteen bytes at a time, then
// eight, so that how many there are decides no branch in a line of text.
inline __attribute__((always_inline)) std::size_t trailing_blanks(const char* end, std::size_t n)
{
    std::size_t blanks = 0;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    while (n - blanks >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - blanks - 16));
        const auto hits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, blank)));
        // The blanks at the block's end are the top bits that are set; the low half
        // of the inverted word is never zero.
        const auto run = static_cast<std::size_t>(__builtin_clz(~(hits << 16)));
        blanks += run;
        if (run < 16)
            return blanks;
    }
#endif
    // A word's last byte is its top byte on a little-endian machine.
    while (std::endian::native == std::endian::little && n - blanks >= 8) {
        std::uint64_t word;
        std::memcpy(&word, end - blanks - 8, 8);
        // A byte of `other` has its top bit set exactly when that byte is no blank.
        constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
        const std::uint64_t x = word ^ 0x2020202020202020ull;
        const std::uint64_t other = (((x & low7) + low7) | x) & ~low7;
        if (other != 0)
            return blanks + static_cast<std::size_t>(__builtin_clzll(other)) / 8;
        blanks += 8;
    }
    while (blanks < n && end[-1 - static_cast<std::ptrdiff_t>(blanks)] == ' ')
        ++blanks;
    return blanks;
}

// The same, when the 16 bytes before `end` may be read even where they lie before
// the n bytes: one look at them for nearly every line, whatever its length.
inline __attribute__((always_inline)) std::size_t trailing_blanks_with_room(const char* end, std::size_t n)
{
#if defined(__SSE2__)
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    const auto hits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(' '))));
    const auto run = static_cast<std::size_t>(__builtin_clz(~(hits << 16)));
    // Sixteen blanks in a longer line go on backwards; the one test is rarely true.
    if (__builtin_expect((run == 16) & (n > 16), 0))
        return 16 + trailing_blanks(end - 16, n - 16);
    return std::min(run, n);
#else
    return trailing_blanks(end, n);
#endif
}

} // namespace dos::text_scan
