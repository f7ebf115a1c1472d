#pragma once
#include <cstddef>
#include <span>

namespace dos {

// Copies n bytes of text to `out`, each line feed as carriage return and line feed,
// and returns how many bytes it put. `out` must have room for 2n bytes (the copy
// may store anywhere in them).
std::size_t expand_line_ends(const char* text, std::size_t n, char* out);

// The same, a byte at a time: what expand_line_ends must give.
std::size_t expand_line_ends_plainly(const char* text, std::size_t n, char* out);

// Every version built in (the plain one and, with SSE2, the block one), the plain one
// first, to be compared.
struct LineEndExpansion {
    const char* name;
    std::size_t (*expand)(const char* text, std::size_t n, char* out);
};
std::span<const LineEndExpansion> line_end_expansions();

} // namespace dos
