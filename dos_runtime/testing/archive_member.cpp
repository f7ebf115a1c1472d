/*
 * Looks into archives held in memory, in two ways. find_member and regular_members let libarchive
 * detect the format, walk the entries and unpack the data in blocks. find_zip_member_data unpacks
 * nothing: it parses the zip's end record and directory itself to locate the compressed bytes.
 * Damage met on the way yields an unreadable outcome or no value, not partial contents.
 */
#include "dos_runtime/testing/archive_member.h"

#include <archive.h>
#include <archive_entry.h>
#include <cctype>
#include <cstdint>
#include <strings.h>

namespace dos_testing {

MemberLookup find_member(const std::string& archive, const std::string& name)
{
    MemberLookup lookup;
    struct archive* a = archive_read_new();
    archive_read_support_filter_all(a);
    archive_read_support_format_all(a);
    // Must run before archive_read_free, since the error text is copied out of the reader; bytes
    // already gathered from a member that broke off are dropped.
    auto fail = [&] {
        lookup.outcome = MemberLookup::Outcome::unreadable;
        const char* text = archive_error_string(a);
        lookup.error = text != nullptr ? text : "no reason given";
        while (!lookup.error.empty() && std::isspace(static_cast<unsigned char>(lookup.error.back())))
            lookup.error.pop_back();
        lookup.bytes.clear();
    };
    if (archive_read_open_memory(a, archive.data(), archive.size()) != ARCHIVE_OK) {
        fail();
        archive_read_free(a);
        return lookup;
    }
    lookup.outcome = MemberLookup::Outcome::absent;
    struct archive_entry* entry = nullptr;
    int r;
    // A warning still delivers a usable entry, so the walk goes on.
    while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        const char* path = archive_entry_pathname(entry);
        // The stored path is compared whole: looking for A.DAT does not match DOCS/A.DAT.
        if (archive_entry_filetype(entry) != AE_IFREG || path == nullptr || strcasecmp(path, name.c_str()) != 0)
            continue;
        char block[65536];
        la_ssize_t n;
        while ((n = archive_read_data(a, block, sizeof block)) > 0)
            lookup.bytes.append(block, static_cast<std::size_t>(n));
        if (n < 0)
            fail();
        else
            lookup.outcome = MemberLookup::Outcome::found;
        archive_read_free(a);
        return lookup;
    }
    // Stopping on anything but the archive's end means the member may lie beyond the damage, so
    // the outcome changes from absent to unreadable.
    if (r != ARCHIVE_EOF)
        fail();
    archive_read_free(a);
    return lookup;
}

std::optional<std::vector<std::string>> regular_members(const std::string& archive)
{
    struct archive* a = archive_read_new();
    archive_read_support_filter_all(a);
    archive_read_support_format_all(a);
    std::optional<std::vector<std::string>> members;
    if (archive_read_open_memory(a, archive.data(), archive.size()) == ARCHIVE_OK) {
        members.emplace();
        struct archive_entry* entry = nullptr;
        int r;
        while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
            if (archive_entry_filetype(entry) != AE_IFREG)
                continue;
            std::string& bytes = members->emplace_back();
            char block[65536];
            la_ssize_t n;
            while ((n = archive_read_data(a, block, sizeof block)) > 0)
                bytes.append(block, static_cast<std::size_t>(n));
            if (n < 0)
                break; // r stays ARCHIVE_OK: not the archive's end
        }
        // One broken member or header discards the whole list; an archive read to its end without
        // regular members gives an empty list instead.
        if (r != ARCHIVE_EOF)
            members.reset();
    }
    archive_read_free(a);
    return members;
}

std::string MemberLookup::why_not_found() const
{
    switch (outcome) {
    case Outcome::found:
        return "";
    case Outcome::absent:
        return "no such member in the archive";
    case Outcome::unreadable:
        break;
    }
    return "the archive reader cannot read it: " + error;
}

namespace {
// Goes from the highest byte down: 34 12 with width 2 gives 0x12, then 0x1234. The cast keeps
// bytes above 0x7F from being sign-extended. The caller checks the bounds.
std::uint32_t little_endian(const std::string& bytes, std::size_t at, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}
} // namespace

std::optional<ZipMemberData> find_zip_member_data(const std::string& zip, const std::string& name)
{
    // The end record (22 bytes and a comment of up to 64 KiB) holds the directory's
    // entry count at 10 and its offset at 16; each directory entry (46 bytes, then its
    // name, extra field and comment) the compressed size at 20 and the offset of the
    // local header at 42, whose name and extra field lengths at 26 and 28 come before
    // the stored bytes.
    const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    // npos is tested first, because adding 22 to it would wrap round.
    if (end == std::string::npos || end + 22 > zip.size())
        return std::nullopt;
    std::size_t at = little_endian(zip, end + 16, 4);
    const std::uint32_t entries = little_endian(zip, end + 10, 2);
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (at + 46 > zip.size() || zip.compare(at, 4, "PK\x01\x02", 4) != 0)
            return std::nullopt;
        const std::uint32_t size = little_endian(zip, at + 20, 4);
        const std::uint32_t name_length = little_endian(zip, at + 28, 2);
        const std::uint32_t local = little_endian(zip, at + 42, 4);
        if (at + 46 + name_length > zip.size())
            return std::nullopt;
        const std::string entry_name = zip.substr(at + 46, name_length);
        if (strcasecmp(entry_name.c_str(), name.c_str()) == 0) {
            // All ones in either field means that the real value is in a zip64 extra field. The
            // offset is widened before 30, the local header's fixed length, is added, so the sum
            // cannot wrap in 32 bits.
            if (size == 0xFFFFFFFFu || local == 0xFFFFFFFFu || std::size_t{local} + 30 > zip.size() ||
                zip.compare(local, 4, "PK\x03\x04", 4) != 0)
                return std::nullopt;
            // The lengths come from the local header, as its extra field may differ from the
            // directory's.
            const std::size_t data = std::size_t{local} + 30 + little_endian(zip, local + 26, 2) +
                                     little_endian(zip, local + 28, 2);
            if (data + size > zip.size())
                return std::nullopt;
            return ZipMemberData{data, size};
        }
        // On to the next entry: a 12-byte name without extra field or comment advances by 58.
        at += 46 + name_length + little_endian(zip, at + 30, 2) + little_endian(zip, at + 32, 2);
    }
    return std::nullopt;
}

} // namespace dos_testing
