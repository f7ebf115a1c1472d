/*
 * Recognises archives by comparing the start of the input with a constant table of magic bytes.
 * find_archive_signature walks the table in order and returns a pointer to the first entry that
 * carries accepts; the pointer stays valid for the whole run because the table is static.
 */
#include "dos_runtime/archive_signatures.h"

#include <array>

namespace dos {

namespace {

using namespace std::string_view_literals;

// Only magic that text, a capture or a MESSAGES.DAT cannot begin with. The readers
// that take anything (raw, empty) and the text-based mtree are never enabled.
constexpr std::array signatures{
    ArchiveSignature{"zip", 0, "PK\x03\x04"sv, "archive_read_support_format_zip_streamable", nullptr},
    ArchiveSignature{"zip", 0, "PK\x05\x06"sv, "archive_read_support_format_zip_streamable", nullptr}, // empty
    ArchiveSignature{"7z", 0, "7z\xBC\xAF\x27\x1C"sv, "archive_read_support_format_7zip", nullptr},
    ArchiveSignature{"rar", 0, "Rar!\x1A\x07\x00"sv, "archive_read_support_format_rar", nullptr},
    ArchiveSignature{"rar", 0, "Rar!\x1A\x07\x01\x00"sv, "archive_read_support_format_rar5", nullptr},
    ArchiveSignature{"lha", 2, "-lh?-"sv, "archive_read_support_format_lha", nullptr},
    ArchiveSignature{"lha", 2, "-lz?-"sv, "archive_read_support_format_lha", nullptr},
    ArchiveSignature{"tar", 257, "ustar"sv, "archive_read_support_format_tar", nullptr},
    ArchiveSignature{"tar.gz", 0, "\x1F\x8B"sv, "archive_read_support_format_tar", "archive_read_support_filter_gzip"},
    ArchiveSignature{"tar.bz2", 0, "BZh?1AY&SY"sv, "archive_read_support_format_tar", "archive_read_support_filter_bzip2"},
    ArchiveSignature{"tar.xz", 0, "\xFD" "7zXZ\x00"sv, "archive_read_support_format_tar", "archive_read_support_filter_xz"},
};

// Checked at compile time, so a caller that buffers archive_signature_span bytes can test every
// entry. The tar entry reaches the limit exactly: 257 + 5 = 262.
static_assert([] {
    for (const ArchiveSignature& s : signatures)
        if (s.offset + s.magic.size() > archive_signature_span)
            return false;
    return true;
}());

bool carries(const ArchiveSignature& signature, const std::uint8_t* start, std::size_t size)
{
    // Keeps the loop inside the input: 261 bytes are too few for the tar entry, yet enough for the
    // others.
    if (size < signature.offset + signature.magic.size())
        return false;
    for (std::size_t i = 0; i < signature.magic.size(); ++i) {
        const char want = signature.magic[i];
        // "-lh?-" accepts "-lh5-" at offset 2. The cast matters where char is signed: 0xBC would
        // otherwise compare as a negative number and never match.
        if (want != '?' && start[signature.offset + i] != static_cast<std::uint8_t>(want))
            return false;
    }
    return true;
}

} // namespace

std::span<const ArchiveSignature> archive_signatures()
{
    return signatures;
}

const ArchiveSignature* find_archive_signature(const std::uint8_t* start, std::size_t size)
{
    for (const ArchiveSignature& signature : signatures)
        if (carries(signature, start, size))
            return &signature;
    return nullptr;
}

} // namespace dos
