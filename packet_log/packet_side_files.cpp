#include "packet_log/packet_side_files.h"

#include <algorithm>
#include <unistd.h>

namespace packet_log {

PacketSideFiles::PacketSideFiles() = default;

PacketSideFiles::~PacketSideFiles()
{
    if (headers_fd_ >= 0)
        ::close(headers_fd_);
    if (voting_fd_ >= 0)
        ::close(voting_fd_);
}

std::string_view PacketSideFiles::conference_name(int conference) const
{
    const auto at = std::lower_bound(names_.begin(), names_.end(), conference,
                                     [](const ConferenceName& n, int c) { return n.number < c; });
    if (at == names_.end() || at->number != conference)
        return {};
    return at->name;
}

bool PacketSideFiles::header_fields(std::uint64_t, HeaderFileFields& fields)
{
    fields.clear();
    return false;
}

bool PacketSideFiles::voting_names(std::uint64_t)
{
    return false;
}

bool PacketSideFiles::is_vote(const HeaderRecord& header, std::uint64_t offset)
{
    return header.is_vote() || voting_names(offset);
}

std::optional<WrittenTime> parse_when_written(std::string_view)
{
    return std::nullopt;
}

} // namespace packet_log
