#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dos_testing {

// A member taken out of an archive by the archive reader, the way MORBIT takes its
// MESSAGES.DAT: the first regular member whose whole name is `name` in any case.
struct MemberLookup {
    enum class Outcome { found, absent, unreadable };
    Outcome outcome = Outcome::unreadable;
    std::string bytes; // the member, when found
    std::string error; // the archive reader's text, when unreadable

    // Why no member was taken out, for a test's skip message.
    std::string why_not_found() const;
};

MemberLookup find_member(const std::string& archive, const std::string& name);

// Every regular member of the archive, in the archive's order; none when the archive
// reader cannot read it whole.
std::optional<std::vector<std::string>> regular_members(const std::string& archive);

// Where a zip member's stored (compressed) bytes lie in the zip, found through the
// central directory as an unzipper finds them: the first entry whose whole name is
// `name` in any case. None for a file that is not a zip, a zip64 entry, or no entry.
struct ZipMemberData {
    std::size_t offset;
    std::size_t size;
};

std::optional<ZipMemberData> find_zip_member_data(const std::string& zip, const std::string& name);

} // namespace dos_testing
