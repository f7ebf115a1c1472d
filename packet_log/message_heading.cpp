#include "packet_log/message_heading.h"

#include "packet_log/byte_block.h"

#include <cstdint>
#include <cstring>

namespace packet_log {

namespace {

// Sixteen bytes of the fields with every NUL made a space, so that NUL padding is
// cut like space padding and no NUL ever reaches a log; and which of them are text
// (bit i set when byte i is not a space). Taken straight from the record and
// stored straight into the heading: a copy in between would be read back slowly.
struct CleanBlock {
    ByteBlock bytes;
    unsigned text;
};

CleanBlock clean_block(const std::uint8_t* at)
{
    const ByteBlock bytes = ByteBlock::load(at).with_nuls_as_spaces();
    return {bytes, bytes.positions_other_than(' ')};
}

// A field of up to 32 bytes, cleaned: one block, or two that overlap.
template <std::size_t Width>
struct CleanField {
    static_assert(Width <= 32);
    CleanBlock first;
    CleanBlock last; // the same as `first` for a field of 16 bytes or fewer

    explicit CleanField(const std::uint8_t* at)
        : first(clean_block(at)), last(Width > 16 ? clean_block(at + Width - 16) : first)
    {
    }

    // The length up to and including the last byte that is not a space.
    int cut() const
    {
        std::uint32_t text = first.text;
        if constexpr (Width > 16)
            text |= last.text << (Width - 16);
        text &= static_cast<std::uint32_t>((std::uint64_t{1} << Width) - 1);
        return text == 0 ? 0 : 32 - __builtin_clz(text);
    }

    // Puts the field's first n bytes: the whole blocks are stored, and what lies
    // past n is overwritten by the next piece.
    char* put(char* out, int n) const
    {
        first.bytes.store(out);
        if constexpr (Width > 16)
            last.bytes.store(out + Width - 16);
        return out + n;
    }
};

// The heading is put through a local pointer: stores through a char pointer could
// otherwise be taken to change what the caller keeps, and each piece would read it
// again.
template <std::size_t N>
char* put_literal(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

} // namespace

std::size_t put_heading(const std::uint8_t* fields, char* const out_start)
{
    namespace at = heading_layout;
    const CleanField<8> date(fields + at::date);
    const CleanField<5> time(fields + at::time);
    const CleanField<7> number(fields + at::number);
    const CleanField<25> addressee(fields + at::addressee);
    const CleanField<7> reference(fields + at::reference);
    const CleanField<25> sender(fields + at::sender);
    const CleanField<25> subject(fields + at::subject);

    char* out = out_start;
    out = put_literal(out, "\nDate: ");
    out = date.put(out, 8);
    out = put_literal(out, " (");
    out = time.put(out, 5);
    out = put_literal(out, ")              Number: ");
    out = number.put(out, number.cut());
    out = put_literal(out, "\n  To: ");
    // A reference of "0" is no reference.
    const int reference_length = reference.cut();
    if (reference_length == 0 || (reference_length == 1 && fields[at::reference] == '0')) {
        out = addressee.put(out, addressee.cut());
    } else {
        out = addressee.put(out, 25);
        out = put_literal(out, "     Refer#: ");
        out = reference.put(out, reference_length);
    }
    out = put_literal(out, "\nFrom: ");
    out = sender.put(out, sender.cut());
    out = put_literal(out, "\nSubj: ");
    out = subject.put(out, subject.cut());
    out = put_literal(out, "\n\n");
    return static_cast<std::size_t>(out - out_start);
}

} // namespace packet_log
