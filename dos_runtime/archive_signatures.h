#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace dos {

// An archive format told by bytes at a fixed place near the start of the input, and
// how the archive reader is set up to read it (the names of its set-up functions).
struct ArchiveSignature {
    std::string_view format;               // as the documentation names it
    std::size_t offset;                    // where the magic bytes stand
    std::string_view magic;                // '?' matches any byte
    const char* format_reader;             // the archive library's set-up of that format alone
    const char* filter;                    // and of the decompressor in front of it, or nullptr
};

// Every signature ends within this many bytes of the start.
inline constexpr std::size_t archive_signature_span = 262;

// Every signature, in the order they are tried.
std::span<const ArchiveSignature> archive_signatures();

// The signature the start of the input carries, or nullptr for anything else (text,
// a MESSAGES.DAT, an input shorter than its magic).
const ArchiveSignature* find_archive_signature(const std::uint8_t* start, std::size_t size);

} // namespace dos
