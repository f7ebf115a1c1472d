#pragma once
#include <string>
#include <vector>

namespace dos_testing {

// The archive kinds the tests build with the archive writer.
enum class ArchiveKind { zip, seven_zip, tar, tar_gz, tar_bz2, tar_xz };

struct ArchiveMember {
    std::string name;  // a name ending in '/' is a folder
    std::string bytes;
};

// The bytes of an archive holding the members, in this order.
std::string make_archive(ArchiveKind kind, const std::vector<ArchiveMember>& members);

// The bytes of a zip without a member (only its end record).
std::string empty_zip();

} // namespace dos_testing
