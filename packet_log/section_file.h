#pragma once
#include "packet_log/spool_file.h"
#include "packet_log/text_lines.h"

#include "dos_runtime/byte_source.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace packet_log {

// A side member made of sections ("[80]", or a kind and the offset, "[vote:1a80]"),
// each headed by the hexadecimal offset of a header record in MESSAGES.DAT and
// holding "Key: value" (or "Key=value") lines. The member is kept in a spool file.
// In a file whose sections stand in offset order (as packers write them), a section
// is found by reading on from where the last look-up left off, so that look-ups in
// increasing offset order read the file once over. A file in any other order gets an
// index, a table of its sections' places kept in a spool file of its own, so that a
// look-up reads only the section it finds. Memory never grows with the file; the
// first of two sections for one offset holds.
class SectionFile {
public:
    using KeyValue = std::function<void(std::string_view key, std::string_view value)>;

    // Copies the rest of the member into the spool; 0, or the error number of the
    // spool or its index (a failed read of the member leaves what came before it).
    int keep(dos::ByteSource& member);

    // Whole: a member that could not be kept whole (keep() gave an error) is not
    // looked in.
    bool is_kept() const { return kept_; }

    // Whether a section stands for the record at `offset`; its keys and values, blanks
    // around them cut, are handed to `each` in file order.
    bool find(std::uint64_t offset, const KeyValue& each = {});

    // How many bytes of the kept member look-ups have read back so far.
    std::uint64_t bytes_read_back() const { return spool_.bytes_read() - bytes_read_keeping_; }

private:
    struct SpoolView;

    bool find_in_order(std::uint64_t offset, const KeyValue& each);
    bool find_in_index(std::uint64_t offset, const KeyValue& each);
    // Hands on the key lines of the section whose name line `lines` gave last; the
    // cursor is left at the section after it.
    void read_section(TextLines& lines, const KeyValue& each);
    int make_index(std::uint64_t sections);
    // The index slot that holds `offset`, or the empty one where it would go.
    int probe(std::uint64_t offset, std::uint64_t& slot, std::uint64_t& position);

    SpoolFile spool_;
    bool kept_ = false;
    bool ascending_ = true;     // every section's offset above the one before it
    std::uint64_t highest_ = 0; // the highest offset of a section
    std::uint64_t bytes_read_keeping_ = 0;
    // In order: where the next look-up begins (a line start, or the end) and the
    // offset of the last section before that place.
    std::uint64_t cursor_ = 0;
    std::optional<std::uint64_t> passed_;
    // Out of order: slots of 16 bytes, each the offset of a section and one more than
    // the place of its name line (0 in an empty slot).
    SpoolFile index_;
    std::uint64_t slots_ = 0;
};

// The hexadecimal offset a section's name ("[80]", "[vote:1a80]") gives: the digits
// after its last ':'; nothing when the line is no section name or holds no offset.
// `is_section` tells whether it is one at all.
std::optional<std::uint64_t> section_offset(const std::string& line, bool& is_section);

} // namespace packet_log
