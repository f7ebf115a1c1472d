#include "packet_log/section_file.h"

#include "packet_log/text_lines.h"

#include "dos_runtime/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace packet_log {

// The spool read from a place on, as a byte source.
struct SectionFile::SpoolView final : dos::ByteSource {
    SpoolView(SpoolFile& spool, std::uint64_t position) : spool(spool), position(position) {}

    std::size_t read(std::uint8_t* into, std::size_t n) override
    {
        const std::size_t got = spool.read_at(position, into, n);
        position += got;
        return got;
    }
    const std::string& failure() const override { return spool.failure(); }

    SpoolFile& spool;
    std::uint64_t position;
};

std::optional<std::uint64_t> section_offset(const std::string& line, bool& is_section)
{
    const std::string text = trimmed(line);
    is_section = text.size() >= 2 && text.front() == '[' && text.back() == ']';
    if (!is_section)
        return std::nullopt;
    std::string name = text.substr(1, text.size() - 2);
    const std::size_t colon = name.rfind(':');
    if (colon != std::string::npos)
        name = name.substr(colon + 1);
    name = trimmed(name);
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X'))
        name = name.substr(2);
    if (name.empty() || name.size() > 16)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : name) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

namespace {

// The offset of the next section `lines` gives that has one; nothing at the end.
std::optional<std::uint64_t> next_section(TextLines& lines, std::string& line)
{
    while (lines.next(line)) {
        bool is_section = false;
        if (const std::optional<std::uint64_t> offset = section_offset(line, is_section))
            return offset;
    }
    return std::nullopt;
}

} // namespace

int SectionFile::keep(dos::ByteSource& member)
{
    if (const int err = spool_.create(); err != 0)
        return err;
    std::uint8_t block[8192];
    for (;;) {
        const std::size_t got = member.read(block, sizeof block);
        if (got == 0)
            break;
        if (const int err = spool_.append(block, got); err != 0)
            return err;
    }
    // One pass over the kept file tells whether its sections stand in offset order.
    std::uint64_t sections = 0;
    {
        SpoolView view(spool_, 0);
        TextLines lines(view);
        std::string line;
        std::optional<std::uint64_t> last;
        while (const std::optional<std::uint64_t> offset = next_section(lines, line)) {
            if (last && *offset <= *last)
                ascending_ = false;
            last = offset;
            highest_ = std::max(highest_, *offset);
            ++sections;
        }
    }
    int err = spool_.failure().empty() ? 0 : EIO;
    if (err == 0 && !ascending_)
        err = make_index(sections);
    bytes_read_keeping_ = spool_.bytes_read();
    kept_ = err == 0;
    return err;
}

// A slot for each section and as many empty ones at least, so that a probe ends soon.
int SectionFile::make_index(std::uint64_t sections)
{
    std::uint64_t slots = 16;
    while (slots < 2 * sections)
        slots *= 2;
    if (int err = index_.create(); err != 0 || (err = index_.resize(slots * 16)) != 0)
        return err;
    slots_ = slots;
    SpoolView view(spool_, 0);
    TextLines lines(view);
    std::string line;
    while (const std::optional<std::uint64_t> offset = next_section(lines, line)) {
        if (dos::stop_signals::requested() != 0)
            return EINTR; // a long file is not to hold up a stop
        std::uint64_t slot = 0;
        std::uint64_t position = 0;
        if (const int err = probe(*offset, slot, position); err != 0)
            return err;
        if (position != 0)
            continue; // the first section for an offset holds
        std::uint8_t entry[16];
        const std::uint64_t values[2] = {*offset, lines.line_start() + 1};
        std::memcpy(entry, values, sizeof entry);
        if (const int err = index_.write_at(slot * 16, entry, sizeof entry); err != 0)
            return err;
    }
    if (!spool_.failure().empty())
        return EIO;
    return 0;
}

int SectionFile::probe(std::uint64_t offset, std::uint64_t& slot, std::uint64_t& position)
{
    // Offsets are mostly multiples of 128: the bits are mixed before they choose.
    std::uint64_t mixed = offset * 0x9E3779B97F4A7C15u;
    slot = (mixed ^ (mixed >> 29)) & (slots_ - 1);
    for (;;) {
        std::uint8_t entry[16];
        if (index_.read_at(slot * 16, entry, sizeof entry) != sizeof entry)
            return EIO;
        std::uint64_t values[2];
        std::memcpy(values, entry, sizeof values);
        position = values[1];
        if (position == 0 || values[0] == offset)
            return 0;
        slot = (slot + 1) & (slots_ - 1);
    }
}

void SectionFile::read_section(TextLines& lines, const KeyValue& each)
{
    std::string line;
    while (lines.next(line)) {
        bool is_section = false;
        section_offset(line, is_section);
        if (is_section) {
            cursor_ = lines.line_start();
            return;
        }
        const std::size_t split = line.find_first_of(":=");
        if (split != std::string::npos && each)
            each(trimmed(line.substr(0, split)), trimmed(line.substr(split + 1)));
    }
    cursor_ = spool_.size();
}

// Reads on from the cursor; the cursor is left at the section that follows the one
// found, or at the first section past the offset.
bool SectionFile::find_in_order(std::uint64_t offset, const KeyValue& each)
{
    if (passed_ && offset <= *passed_) {
        // A section for it would lie behind the cursor: from the start again.
        cursor_ = 0;
        passed_.reset();
    }
    SpoolView view(spool_, cursor_);
    TextLines lines(view, cursor_);
    std::string line;
    while (const std::optional<std::uint64_t> at = next_section(lines, line)) {
        if (*at == offset) {
            passed_ = at;
            read_section(lines, each);
            return true;
        }
        if (*at > offset) {
            cursor_ = lines.line_start();
            return false;
        }
        passed_ = at;
    }
    cursor_ = spool_.size();
    return false;
}

bool SectionFile::find_in_index(std::uint64_t offset, const KeyValue& each)
{
    std::uint64_t slot = 0;
    std::uint64_t position = 0;
    if (probe(offset, slot, position) != 0 || position == 0)
        return false;
    SpoolView view(spool_, position - 1);
    TextLines lines(view, position - 1);
    std::string name;
    lines.next(name);
    read_section(lines, each);
    return true;
}

bool SectionFile::find(std::uint64_t offset, const KeyValue& each)
{
    if (!kept_)
        return false;
    if (ascending_)
        return offset <= highest_ && find_in_order(offset, each);
    return slots_ != 0 && find_in_index(offset, each);
}

} // namespace packet_log
