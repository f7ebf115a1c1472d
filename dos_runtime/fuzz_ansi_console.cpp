// Any bytes through the console: the first byte says how many of the next bytes are
// piece lengths (its low four bits) and by which rules the console reads (the next
// bit: the DOS driver's or an art viewer's), the rest is the stream. Fed in those pieces, the stream must give
// what it gives in one write, with the cursor on the screen throughout; and the plain
// form, each byte of a text run drawn by itself, what the runs drawn a row at a time
// give, with the processor's vector instructions for runs and without.
#include "dos_runtime/ansi_console.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool cursor_on_screen(const dos::AnsiConsole& console)
{
    return console.cursor_row() >= 1 && console.cursor_row() <= dos::screen_rows &&
           console.cursor_column() >= 1 && console.cursor_column() <= dos::screen_columns;
}

bool same(const dos::AnsiConsole& a, const dos::AnsiConsole& b)
{
    return a.screen() == b.screen() && a.cursor_row() == b.cursor_row() &&
           a.cursor_column() == b.cursor_column() && a.attribute() == b.attribute() &&
           a.line_wrap() == b.line_wrap() && a.ended() == b.ended() &&
           a.ice_colours() == b.ice_colours();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t length_count = std::min<std::size_t>(data[0] % 16, size - 1);
    const std::uint8_t* lengths = data + 1;
    const std::uint8_t* stream = lengths + length_count;
    const std::size_t stream_size = size - 1 - length_count;

    const dos::ConsoleRules rules =
        (data[0] & 0x10) != 0 ? dos::ConsoleRules::art_viewer : dos::ConsoleRules::dos_driver;
    dos::AnsiConsole whole(rules);
    whole.write(stream, stream_size);
    if (!cursor_on_screen(whole))
        std::abort();

    dos::AnsiConsole plain(rules);
    plain.write_plainly(stream, stream_size);
    if (!same(whole, plain) || whole.rows_scrolled() != plain.rows_scrolled())
        std::abort();

    dos::AnsiConsole scalar(rules);
    scalar.use_vector_runs(false);
    scalar.write(stream, stream_size);
    if (!same(whole, scalar) || whole.rows_scrolled() != scalar.rows_scrolled())
        std::abort();

    dos::AnsiConsole pieces(rules);
    std::size_t from = 0;
    for (std::size_t i = 0; from < stream_size; ++i) {
        // The lengths cycle; a zero is an empty write. Lengths that are all zero
        // would never finish, so after a while the rest goes in one piece.
        std::size_t piece = length_count == 0 ? 1 : lengths[i % length_count];
        if (i > 4 * stream_size + 64)
            piece = stream_size - from;
        piece = std::min(piece, stream_size - from);
        pieces.write(stream + from, piece);
        from += piece;
        if (!cursor_on_screen(pieces))
            std::abort();
    }
    if (!same(whole, pieces))
        std::abort();
    return 0;
}
