#include "packet_log/section_file.h"

#include "packet_log/text_lines.h"

#include <algorithm>
#include <cerrno>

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
    SpoolView view(spool_, 0);
    TextLines lines(view);
    std::string line;
    std::optional<std::uint64_t> last;
    while (lines.next(line)) {
        bool is_section = false;
        const std::optional<std::uint64_t> offset = section_offset(line, is_section);
        if (!offset)
            continue;
        if (last && *offset <= *last)
            ascending_ = false;
        last = offset;
        highest_ = std::max(highest_, *offset);
    }
    if (!spool_.failure().empty())
        return EIO;
    return 0;
}

// Reads sections from `from` up to `until` (a line start), looking for `offset`.
// The cursor is left at the section that follows the one found, or, in a file in
// order, at the first section past the offset.
bool SectionFile::scan(std::uint64_t from, std::uint64_t until, std::uint64_t offset, const KeyValue& each)
{
    SpoolView view(spool_, from);
    TextLines lines(view, from);
    std::string line;
    bool in_found = false;
    while (lines.next(line)) {
        if (!in_found && lines.line_start() >= until)
            break;
        bool is_section = false;
        const std::optional<std::uint64_t> at = section_offset(line, is_section);
        if (in_found) {
            if (is_section) {
                cursor_ = lines.line_start();
                cursor_offset_ = at;
                return true;
            }
            const std::size_t split = line.find_first_of(":=");
            if (split != std::string::npos && each)
                each(trimmed(line.substr(0, split)), trimmed(line.substr(split + 1)));
            continue;
        }
        if (!at)
            continue;
        if (*at == offset) {
            in_found = true;
            continue;
        }
        if (ascending_ && *at > offset) {
            cursor_ = lines.line_start();
            cursor_offset_ = at;
            return false;
        }
    }
    cursor_ = spool_.size();
    cursor_offset_.reset();
    return in_found;
}

bool SectionFile::find(std::uint64_t offset, const KeyValue& each)
{
    if (!spool_.is_open())
        return false;
    if (ascending_) {
        if (!cursor_offset_ && cursor_ > 0 && offset > highest_)
            return false; // past every section
        // An offset below where the cursor stands was passed: from the start again.
        if (cursor_offset_ ? offset < *cursor_offset_ : cursor_ > 0)
            cursor_ = 0;
        return scan(cursor_, spool_.size() + 1, offset, each);
    }
    const std::uint64_t start = cursor_;
    if (scan(start, spool_.size() + 1, offset, each))
        return true;
    return start > 0 && scan(0, start, offset, each);
}

} // namespace packet_log
