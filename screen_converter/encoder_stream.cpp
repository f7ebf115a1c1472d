#include "screen_converter/encoder_stream.h"

#include "dos_runtime/pc_colours.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace veldran {

namespace {

constexpr std::uint8_t escape = 27;
constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t backspace = 8;

// Foreground digits after which the terminal is taken to have lost its bright bit,
// so a bright target names it again.
constexpr char bright_dropping_digits[] = {'0', '5', '6', '7'};

// The same as a set of PC colours, one bit each.
constexpr unsigned bright_dropping_colours = [] {
    unsigned colours = 0;
    for (std::uint8_t colour = 0; colour < 8; ++colour)
        for (const char digit : bright_dropping_digits)
            if (dos::ansi_colour_digit(colour) == digit)
                colours |= 1u << colour;
    return colours;
}();

constexpr bool drops_bright(std::uint8_t colour)
{
    return ((bright_dropping_colours >> colour) & 1) != 0;
}

std::uint8_t* put(std::uint8_t* out, std::uint8_t a, std::uint8_t b)
{
    out[0] = a;
    out[1] = b;
    return out + 2;
}

std::uint8_t* put_repeated(std::uint8_t* out, std::uint8_t byte, int count)
{
    for (int i = 0; i < count; ++i)
        *out++ = byte;
    return out;
}

// Decimal, without leading zeros; the numbers are rows, columns and counts of them.
std::uint8_t* put_number(std::uint8_t* out, int value)
{
    if (value >= 100) {
        *out++ = static_cast<std::uint8_t>('0' + value / 100);
        value %= 100;
        *out++ = static_cast<std::uint8_t>('0' + value / 10);
    } else if (value >= 10) {
        *out++ = static_cast<std::uint8_t>('0' + value / 10);
    }
    *out++ = static_cast<std::uint8_t>('0' + value % 10);
    return out;
}

// The plain motion conditions: a motion of 0 to 4 rows down to column `column` from
// column `from`, with `black` telling whether spaces may be written on the way.
constexpr bool plain_motion_fits(int rows_down, int column, int from, bool black)
{
    if (rows_down < 0 || rows_down > 4)
        return false;
    return column == from || column == 1 || (column < from && from - column < 5)
        || (black && (column < 8 || (column > from && column - from < 8)));
}

} // namespace

EncoderStream::EncoderStream(std::uint8_t background_bits) : background_bits_(background_bits)
{
    if (background_bits == ice_background_bits)
        for (const std::uint8_t byte : ice_colours_on)
            buffer_[fill_++] = byte;
    for (const std::uint8_t byte : stream_preamble)
        buffer_[fill_++] = byte;
}

void EncoderStream::move_cursor(int index, std::uint8_t target)
{
    // Spaces are written for a motion only on the blank background, so a change to
    // a black background is made before the motion rather than after it.
    if (target != current_ && (current_ & background_bits_) != blank_background
        && (target & background_bits_) == blank_background)
        emit_attribute_change(target);

    const int row = row_of(index);
    const int column = column_of(index);
    const int rows_down = row - row_of(expected_);
    int from = column_of(expected_);
    const bool black = (current_ & background_bits_) == blank_background;
    std::uint8_t* out = end();

    if (plain_motion_fits(rows_down, column, from, black)) {
        if (column < from && (column == 1 || (black && column < from - column))) {
            *out++ = carriage_return;
            from = 1;
        }
        out = put_repeated(out, line_feed, rows_down);
        if (from < column)
            out = put_repeated(out, space, column - from);
        else
            out = put_repeated(out, backspace, from - column);
    } else {
        out = append_escape_motion(out, row, column, rows_down, from);
    }
    set_end(out);
}

std::uint8_t* EncoderStream::append_escape_motion(std::uint8_t* out, int row, int column,
                                                  int rows_down, int from)
{
    out = put(out, escape, '[');
    // A count of 1 is left out: ESC[C, ESC[D, ESC[A, ESC[B.
    if (rows_down == 0 && from != 1) {
        const int count = std::abs(column - from);
        if (count > 1)
            out = put_number(out, count);
        *out++ = column > from ? 'C' : 'D';
    } else if (column == from) {
        const int count = std::abs(rows_down);
        if (count > 1)
            out = put_number(out, count);
        *out++ = rows_down > 0 ? 'B' : 'A';
    } else {
        out = put_number(out, row);
        *out++ = ';';
        out = put_number(out, column);
        *out++ = 'H';
    }
    return out;
}

// The colour parts of an attribute change, for each colour the terminal has and each
// colour of the target: nothing when they are the same, else "4d;" (background) or
// "3d;" (foreground) with d the target's ANSI digit. The length comes last, so that
// a part is copied as one 4-byte word; a foreground part also tells whether its digit
// drops bright.
struct ColourPart {
    std::uint8_t bytes[3];
    std::uint8_t length_and_flag; // the length, and drops_bright_flag
};
static_assert(sizeof(ColourPart) == 4);
constexpr std::uint8_t drops_bright_flag = 0x80;
constexpr std::uint8_t part_length_mask = 0x0F;

constexpr std::array<ColourPart, 64> colour_parts(std::uint8_t introducer, bool foreground)
{
    std::array<ColourPart, 64> parts{};
    for (std::uint8_t from = 0; from < 8; ++from) {
        for (std::uint8_t to = 0; to < 8; ++to) {
            if (from == to)
                continue;
            ColourPart& part = parts[from * 8 + to];
            part = {{introducer, static_cast<std::uint8_t>(dos::ansi_colour_digit(to)), ';'}, 3};
            if (foreground && drops_bright(to))
                part.length_and_flag |= drops_bright_flag;
        }
    }
    return parts;
}

constexpr std::array<ColourPart, 64> background_parts = colour_parts('4', false);
constexpr std::array<ColourPart, 64> foreground_parts = colour_parts('3', true);

// Bright and blink, added when the target has them and the terminal has not: "",
// "1;", "5;" or "1;5;", indexed by the two conditions.
constexpr std::uint8_t bright_blink_parts[4][4] = {
    {0, 0, 0, 0}, {'1', ';', 0, 0}, {'5', ';', 0, 0}, {'1', ';', '5', ';'}};

// The parts are copied whole and the pointer moves on by their length (nothing when
// a part is not needed): no branch follows the colours of the screen, which no
// predictor could guess. The buffer has room for the bytes copied past the end.
void EncoderStream::emit_attribute_change(std::uint8_t target)
{
    const std::uint8_t base = target & 0x77;
    std::uint8_t* out = put(end(), escape, '[');
    const bool reset = keeps_bits_lacking(current_, target) | (base == 0x07)
                       | (reverse_ & (base != 0x70));
    put(out, '0', ';');
    out += 2 * reset;
    // Without a branch: the reset's outcome follows the colours too.
    const unsigned reset_mask = 0u - static_cast<unsigned>(reset);
    std::uint8_t current =
        static_cast<std::uint8_t>((current_ & ~reset_mask) | (normal_attribute & reset_mask));

    // Black on white from the default colours is reverse video.
    const bool to_reverse = ((current & 0x77) == 0x07) & (base == 0x70);
    put(out, '7', ';');
    out += 2 * to_reverse;
    current ^= static_cast<std::uint8_t>(0x77 * to_reverse);

    const ColourPart background_part = background_parts[background(current) * 8 + background(target)];
    std::memcpy(out, &background_part, sizeof background_part);
    out += background_part.length_and_flag;
    const ColourPart foreground_part = foreground_parts[foreground(current) * 8 + foreground(target)];
    std::memcpy(out, &foreground_part, sizeof foreground_part);
    out += foreground_part.length_and_flag & part_length_mask;
    current &= static_cast<std::uint8_t>(~((foreground_part.length_and_flag >> 7) * bright_bit));

    const bool add_bright = (target & ~current & bright_bit) != 0;
    const bool add_blink = (target & ~current & blink_bit) != 0;
    std::memcpy(out, bright_blink_parts[add_bright | (add_blink << 1)], 4);
    out += 2 * add_bright + 2 * add_blink;

    out[-1] = 'm'; // the last byte kept is always a ';'
    set_end(out);
    reverse_ = (reverse_ & !reset) | to_reverse;
    current_ = target;
}

int EncoderStream::hand_over(ScreenSink& sink)
{
    const int status = sink.take(buffer_.data(), fill_);
    fill_ = 0;
    return status;
}

int EncoderStream::finish(ScreenSink& sink)
{
    if (current_ != normal_attribute)
        emit_attribute_change(normal_attribute); // always ESC[0m
    return fill_ > 0 ? hand_over(sink) : 0;
}

} // namespace veldran
