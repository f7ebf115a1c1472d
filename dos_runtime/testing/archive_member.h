#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace dos_testing {

// A member taken out of an archive by the archive reader, the way MORBIT takes its
// MESSAGES.DAT: the first regular member whose whole name is `name` in any case.
struct MemberLookup {
    enum class Outcome { found, absent, unreadable };
    Outcome outcome = Outcome::unreadable;
    std::string bytes; // the member, when found
    std::string error; // the archive reader's text, when unreadable
};

MemberLookup find_member(const std::string& archive, const std::string& name);

// Where a zip member's stored (compressed) bytes lie in the zip, found through the
// central directory as an unzipper finds them: the first entry whose whole name is
// `name` in any case. None for a file that is not a zip, a zip64 entry, or no entry.
struct ZipMemberData {
    std::size_t offset;
    std::size_t size;
};

std::optional<ZipMemberData> find_zip_member_data(const std::string& zip, const std::string& name);

} // namespace dos_testing
