#include "dos_runtime/line_end_expansion.h"

#include <array>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#include <tmmintrin.h>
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


// Eight bytes become eight to sixteen without a branch: which of them are line
// feeds picks a shuffle that puts a carriage return (byte 8 of the source, where
// the eight are followed by carriage returns) before each, and the length.
struct EightByteExpansion {
    alignas(16) std::array<std::array<std::uint8_t, 16>, 256> shuffle{};
    std::array<std::uint8_t, 256> length{};
};

constexpr EightByteExpansion make_eight_byte_expansion()
{
    EightByteExpansion e;
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::size_t at = 0;
        for (std::uint8_t i = 0; i < 8; ++i) {
            if (mask & (1u << i))
                e.shuffle[mask][at++] = 8; // a carriage return
            e.shuffle[mask][at++] = i;
        }
        for (std::size_t rest = at; rest < 16; ++rest)
            e.shuffle[mask][rest] = 0x80; // a zero, overwritten by what follows
        e.length[mask] = static_cast<std::uint8_t>(at);
    }
    return e;
}
constexpr EightByteExpansion eight_byte_expansion = make_eight_byte_expansion();

__attribute__((target("ssse3"))) inline char* expand_eight(char* out, __m128i eight_then_returns, unsigned mask)
{
    const auto shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(eight_byte_expansion.shuffle[mask].data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(eight_then_returns, shuffle));
    return out + eight_byte_expansion.length[mask];
}

__attribute__((target("ssse3"))) std::size_t expand_line_ends_ssse3(const char* text, std::size_t n, char* out)
{
    char* const start = out;
    const char* const end = text + n;
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i carriage_returns = _mm_set1_epi8('\r');
    // Each half stores sixteen bytes where its output begins; before half k that is
    // at most 16k bytes in, so every store lies within the 2n bytes of room.
    for (; end - text >= 16; text += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, line_feed)));
        out = expand_eight(out, _mm_unpacklo_epi64(block, carriage_returns), found & 0xFF);
        out = expand_eight(out, _mm_unpackhi_epi64(block, carriage_returns), found >> 8);
    }
    return static_cast<std::size_t>(out - start) +
           expand_line_ends_plainly(text, static_cast<std::size_t>(end - text), out);
}

using Expansion = std::size_t (*)(const char*, std::size_t, char*);

bool has_ssse3()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

Expansion best_expansion()
{
    return has_ssse3() ? expand_line_ends_ssse3 : expand_line_ends_sse2;
}

const LineEndExpansion every_expansion[] = {
    {"plain", expand_line_ends_plainly}, {"sse2", expand_line_ends_sse2}, {"ssse3", expand_line_ends_ssse3}};
const std::size_t runnable_expansions = has_ssse3() ? 3 : 2;
#else
using Expansion = std::size_t (*)(const char*, std::size_t, char*);

Expansion best_expansion()
{
    return expand_line_ends_plainly;
}

const LineEndExpansion every_expansion[] = {{"plain", expand_line_ends_plainly}};
const std::size_t runnable_expansions = 1;
#endif

const Expansion chosen_expansion = best_expansion();

} // namespace

std::size_t expand_line_ends(const char* text, std::size_t n, char* out)
{
    return chosen_expansion(text, n, out);
}

std::span<const LineEndExpansion> line_end_expansions()
{
    return {every_expansion, runnable_expansions};
}

} // namespace dos
