#include "packet_log/message_heading.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace packet_log {

namespace {

// The fields with every NUL made a space, so that NUL padding is cut like space
// padding and no NUL ever reaches a log; and which of their bytes are text.
struct CleanFields {
    alignas(16) std::array<char, heading_layout::size> bytes;
    unsigned __int128 text = 0; // bit i set when bytes[i] is not a space

    // The length of the field up to and including its last byte that is not a space.
    int cut(std::size_t offset, std::size_t width) const
    {
        const auto field = static_cast<std::uint64_t>(text >> offset) & ((std::uint64_t{1} << width) - 1);
        return field == 0 ? 0 : 64 - __builtin_clzll(field);
    }
};

CleanFields clean(const std::uint8_t* from)
{
    CleanFields clean;
#if defined(__SSE2__)
    constexpr std::size_t block = 16;
    const __m128i space = _mm_set1_epi8(' ');
    auto clean_block = [&](std::size_t at) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        bytes = _mm_or_si128(bytes, _mm_and_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), space));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(clean.bytes.data() + at), bytes);
        const auto text = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space))) & 0xFFFFu;
        clean.text |= static_cast<unsigned __int128>(text) << at;
    };
    // Whole blocks, the last one overlapping the one before.
    for (std::size_t at = 0; at + block < heading_layout::size; at += block)
        clean_block(at);
    clean_block(heading_layout::size - block);
#else
    for (std::size_t i = 0; i < heading_layout::size; ++i) {
        clean.bytes[i] = from[i] == 0 ? ' ' : static_cast<char>(from[i]);
        if (clean.bytes[i] != ' ')
            clean.text |= static_cast<unsigned __int128>(1) << i;
    }
#endif
    return clean;
}

// The heading is put through a local pointer: stores through a char pointer could
// otherwise be taken to change what the caller keeps, and each piece would read it
// again.
template <std::size_t N>
char* put_literal(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

// The field's first n bytes: the whole width is put (a copy of fixed length, a few
// wide moves), and what lies past n is overwritten by the next piece.
template <std::size_t Width>
char* put_field(char* out, const CleanFields& fields, std::size_t offset, int n)
{
    std::memcpy(out, fields.bytes.data() + offset, Width);
    return out + n;
}

} // namespace

std::size_t put_heading(const std::uint8_t* fields, char* const out_start)
{
    namespace at = heading_layout;
    const CleanFields f = clean(fields);
    char* out = out_start;
    out = put_literal(out, "\nDate: ");
    out = put_field<8>(out, f, at::date, 8);
    out = put_literal(out, " (");
    out = put_field<5>(out, f, at::time, 5);
    out = put_literal(out, ")              Number: ");
    out = put_field<7>(out, f, at::number, f.cut(at::number, 7));
    out = put_literal(out, "\n  To: ");
    // A reference of "0" is no reference.
    const int reference_length = f.cut(at::reference, 7);
    if (reference_length == 0 || (reference_length == 1 && f.bytes[at::reference] == '0')) {
        out = put_field<25>(out, f, at::addressee, f.cut(at::addressee, 25));
    } else {
        out = put_field<25>(out, f, at::addressee, 25);
        out = put_literal(out, "     Refer#: ");
        out = put_field<7>(out, f, at::reference, reference_length);
    }
    out = put_literal(out, "\nFrom: ");
    out = put_field<25>(out, f, at::sender, f.cut(at::sender, 25));
    out = put_literal(out, "\nSubj: ");
    out = put_field<25>(out, f, at::subject, f.cut(at::subject, 25));
    out = put_literal(out, "\n\n");
    return static_cast<std::size_t>(out - out_start);
}

} // namespace packet_log
