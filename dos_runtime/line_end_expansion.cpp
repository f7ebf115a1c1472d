#include "dos_runtime/line_end_expansion.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dos {

std::size_t expand_line_ends_plainly(const char* text, std::size_t n, char* out)
{
    char* const start = out;
    for (const char* const end = text + n; text < end; ++text) {
        if (*text == '\n')
            *out++ = '\r';
        *out++ = *text;
    }
    return static_cast<std::size_t>(out - start);
}

namespace {

#if defined(__SSE2__)
std::size_t expand_line_ends_sse2(const char* text, std::size_t n, char* out)
{
    char* const start = out;
    const char* const end = text + n;
    // Sixteen bytes at a time. With at most one line feed among them, without a
    // branch: the block is stored, then again from its line feed on one place
    // further, and the CR goes in the gap (with none, the second store and the CR
    // land past the block, where the next block is stored). Room for 2n bytes
    // covers every store.
    const __m128i line_feed = _mm_set1_epi8('\n');
    while (end - text >= 32) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, line_feed)));
        if ((found & (found - 1)) != 0) {
            // Two or more: up to the first, and on after it.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
            const int before = __builtin_ctz(found);
            out[before] = '\r';
            out[before + 1] = '\n';
            out += before + 2;
            text += before + 1;
            continue;
        }
        const int at = __builtin_ctz(found | 0x10000u);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 1),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)));
        out[at] = '\r';
        out += 16 + (found != 0 ? 1 : 0);
        text += 16;
    }
    // A line feed among them is rewritten as CR LF and the copy goes on after it.
    while (end - text >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(block, line_feed));
        if (found == 0) {
            text += 16;
            out += 16;
            continue;
        }
        const int before = __builtin_ctz(static_cast<unsigned>(found));
        out[before] = '\r';
        out[before + 1] = '\n';
        out += before + 2;
        text += before + 1;
    }
    return static_cast<std::size_t>(out - start) +
           expand_line_ends_plainly(text, static_cast<std::size_t>(end - text), out);
}

const LineEndExpansion every_expansion[] = {{"plain", expand_line_ends_plainly}, {"sse2", expand_line_ends_sse2}};
#else
const LineEndExpansion every_expansion[] = {{"plain", expand_line_ends_plainly}};
#endif

} // namespace

std::size_t expand_line_ends(const char* text, std::size_t n, char* out)
{
#if defined(__SSE2__)
    return expand_line_ends_sse2(text, n, out);
#else
    return expand_line_ends_plainly(text, n, out);
#endif
}

std::span<const LineEndExpansion> line_end_expansions()
{
    return every_expansion;
}

} // namespace dos
