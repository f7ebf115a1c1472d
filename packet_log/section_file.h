#pragma once
#include "packet_log/spool_file.h"

#include "dos_runtime/byte_source.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace packet_log {

// A side member made of sections ("[80]", or a kind and the offset, "[vote:1a80]"),
// each headed by the hexadecimal offset of a header record in MESSAGES.DAT and
// holding "Key: value" (or "Key=value") lines. The member is kept in a spool file and
// a section is found by reading the file from where the last look-up left off, so
// that look-ups in increasing offset order, in a file whose sections are in that
// order (as packers write them), read it once over. In any other order each look-up
// may read the whole file; memory never grows with it.
class SectionFile {
public:
    using KeyValue = std::function<void(std::string_view key, std::string_view value)>;

    // Copies the rest of the member into the spool; 0, or the error number of the
    // spool (a failed read of the member leaves what came before it).
    int keep(dos::ByteSource& member);

    bool is_kept() const { return spool_.is_open(); }

    // Whether a section stands for the record at `offset`; its keys and values, blanks
    // around them cut, are handed to `each` in file order.
    bool find(std::uint64_t offset, const KeyValue& each = {});

private:
    struct SpoolView;

    bool scan(std::uint64_t from, std::uint64_t until, std::uint64_t offset, const KeyValue& each);

    SpoolFile spool_;
    bool ascending_ = true;      // every section's offset above the one before it
    std::uint64_t highest_ = 0;  // the highest offset of a section
    std::uint64_t cursor_ = 0;   // where the next look-up begins: a section's line, or the end
    std::optional<std::uint64_t> cursor_offset_; // that section's offset
};

// The hexadecimal offset a section's name ("[80]", "[vote:1a80]") gives: the digits
// after its last ':'; nothing when the line is no section name or holds no offset.
// `is_section` tells whether it is one at all.
std::optional<std::uint64_t> section_offset(const std::string& line, bool& is_section);

} // namespace packet_log
