// Any bytes as a packet's CONTROL.DAT, HEADERS.DAT and VOTING.DAT (split at the
// first two 0xFF bytes), then every look-up the mail writer makes: names by number,
// sections by offset in the file's order, backwards and at the offsets the bytes
// name, and WhenWritten read from what a section gives. Each look-up in HEADERS.DAT
// must also give what reading the file from its start gives: the keys and values of
// the first section for the offset.
#include "packet_log/packet_side_files.h"
#include "packet_log/section_file.h"
#include "packet_log/text_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

class BytesSource final : public dos::ByteSource {
public:
    BytesSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t read(std::uint8_t* into, std::size_t n) override
    {
        const std::size_t take = std::min({n, size_ - at_, std::size_t{13}});
        std::copy_n(data_ + at_, take, into);
        at_ += take;
        return take;
    }
    const std::string& failure() const override { return failure_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::string failure_;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The first section for `offset`, found by reading the file from its start.
bool first_section(const std::uint8_t* data, std::size_t size, std::uint64_t offset, Pairs& pairs)
{
    BytesSource source(data, size);
    packet_log::TextLines lines(source);
    std::string line;
    bool in_found = false;
    while (lines.next(line)) {
        bool is_section = false;
        const std::optional<std::uint64_t> at = packet_log::section_offset(line, is_section);
        if (in_found && is_section)
            return true;
        if (in_found) {
            const std::size_t split = line.find_first_of(":=");
            if (split != std::string::npos)
                pairs.emplace_back(packet_log::trimmed(line.substr(0, split)), packet_log::trimmed(line.substr(split + 1)));
        } else if (at && *at == offset) {
            in_found = true;
        }
    }
    return in_found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t* end = data + size;
    const std::uint8_t* first = std::find(data, end, 0xFF);
    const std::uint8_t* second = first == end ? end : std::find(first + 1, end, 0xFF);
    packet_log::PacketSideFiles side;
    BytesSource control(data, static_cast<std::size_t>(first - data));
    side.read_control(control);
    const std::uint8_t* headers_start = first == end ? end : first + 1;
    BytesSource headers(headers_start, static_cast<std::size_t>(second - headers_start));
    side.keep_headers(headers);
    const std::uint8_t* voting_start = second == end ? end : second + 1;
    BytesSource voting(voting_start, static_cast<std::size_t>(end - voting_start));
    side.keep_voting(voting);

    for (int conference = 0; conference < 65536; conference += 257)
        if (side.conference_name(conference).size() > packet_log::PacketSideFiles::name_cap)
            std::abort();
    packet_log::SectionFile sections;
    BytesSource headers_again(headers_start, static_cast<std::size_t>(second - headers_start));
    const bool kept = sections.keep(headers_again) == 0;
    packet_log::HeaderFileFields fields;
    const auto look_up = [&](std::uint64_t offset) {
        if (kept) {
            Pairs found;
            Pairs expected;
            const bool got = sections.find(offset, [&](std::string_view key, std::string_view value) {
                found.emplace_back(key, value);
            });
            if (got != first_section(headers_start, static_cast<std::size_t>(second - headers_start), offset,
                                     expected) ||
                found != expected)
                std::abort();
        }
        if (side.header_fields(offset, fields)) {
            if (fields.subject.size() > packet_log::HeaderFileFields::value_cap)
                std::abort();
            (void)packet_log::parse_when_written(fields.when_written);
        }
        (void)side.voting_names(offset);
    };
    for (std::uint64_t offset = 0; offset < 4096; offset += 128)
        look_up(offset);
    for (std::uint64_t offset = 4096; offset > 0; offset -= 128)
        look_up(offset);
    for (std::size_t i = 0; i + 2 <= size && i < 64; i += 2)
        look_up(static_cast<std::uint64_t>(data[i]) << 8 | data[i + 1]);
    return 0;
}
