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

EncoderStream::EncoderStream()
{
    for (const std::uint8_t byte : stream_preamble)
        buffer_[fill_++] = byte;
}

void EncoderStream::move_cursor(int index, std::uint8_t target)
{
    // Spaces are written for a motion only on the blank background, so a change to
    // a black background is made before the motion rather than after it.
    if (target != current_ && background(current_) != blank_background
        && background(target) == blank_background)
        emit_attribute_change(target);

    const int row = row_of(index);
    const int column = column_of(index);
    const int rows_down = row - row_of(expected_);
    int from = column_of(expected_);
    const bool black = background(current_) == blank_background;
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

// The colours of an attribute change, after any reset: reverse video, background and
// foreground, as they follow from the attribute the terminal has (after the reset)
// and the target. Only their colour bits (77h) matter, so all of them fit a table of
// 64 x 64 parts, each at most 6 bytes ("7;" alone, or "4d;3d;").
struct ColourPart {
    std::uint8_t bytes[6];
    std::uint8_t length;
    std::uint8_t flags;
};
static_assert(sizeof(ColourPart) == 8);
constexpr std::uint8_t part_drops_bright = 1; // the foreground's digit drops bright
constexpr std::uint8_t part_reverses = 2;     // reverse video was switched on

constexpr ColourPart compose_colours(std::uint8_t current, std::uint8_t target)
{
    ColourPart part{};
    const auto add = [&part](std::uint8_t byte) { part.bytes[part.length++] = byte; };
    // Black on white from the default colours is reverse video.
    if ((current & 0x77) == 0x07 && (target & 0x77) == 0x70) {
        add('7');
        add(';');
        current ^= 0x77;
        part.flags |= part_reverses;
    }
    if (background(current) != background(target)) {
        add('4');
        add(static_cast<std::uint8_t>(dos::ansi_colour_digit(background(target))));
        add(';');
    }
    if (foreground(current) != foreground(target)) {
        add('3');
        add(static_cast<std::uint8_t>(dos::ansi_colour_digit(foreground(target))));
        add(';');
        if (drops_bright(foreground(target)))
            part.flags |= part_drops_bright;
    }
    return part;
}

constexpr int colour_index(std::uint8_t attribute)
{
    return ((attribute & 0x70) >> 1) | (attribute & 0x07);
}

constexpr std::array<ColourPart, 64 * 64> colour_parts = [] {
    std::array<ColourPart, 64 * 64> parts{};
    for (int current = 0; current < 0x80; ++current)
        for (int target = 0; target < 0x80; ++target)
            if ((current & 0x08) == 0 && (target & 0x08) == 0)
                parts[colour_index(static_cast<std::uint8_t>(current)) * 64
                      + colour_index(static_cast<std::uint8_t>(target))] =
                    compose_colours(static_cast<std::uint8_t>(current),
                                    static_cast<std::uint8_t>(target));
    return parts;
}();

// Bright and blink, added when the target has them and the terminal has not: "",
// "1;", "5;" or "1;5;", indexed by the two conditions.
constexpr std::uint8_t bright_blink_parts[4][4] = {
    {0, 0, 0, 0}, {'1', ';', 0, 0}, {'5', ';', 0, 0}, {'1', ';', '5', ';'}};

// The parts are copied whole and the pointer moves on by their length: no branch
// follows the colours of the screen, which no predictor could guess. The buffer
// has room for the bytes copied past the end.
void EncoderStream::emit_attribute_change(std::uint8_t target)
{
    const std::uint8_t base = target & 0x77;
    std::uint8_t* out = put(end(), escape, '[');
    const bool reset = keeps_bits_lacking(current_, target) | (base == 0x07)
                       | (reverse_ & (base != 0x70));
    put(out, '0', ';');
    out += 2 * reset;
    std::uint8_t current = reset ? normal_attribute : current_;

    const ColourPart& colours = colour_parts[colour_index(current) * 64 + colour_index(target)];
    std::memcpy(out, &colours, sizeof colours);
    out += colours.length;
    if (colours.flags & part_drops_bright)
        current &= static_cast<std::uint8_t>(~bright_bit);

    const bool add_bright = (target & ~current & bright_bit) != 0;
    const bool add_blink = (target & ~current & blink_bit) != 0;
    std::memcpy(out, bright_blink_parts[add_bright | (add_blink << 1)], 4);
    out += 2 * add_bright + 2 * add_blink;

    out[-1] = 'm'; // the last byte kept is always a ';'
    set_end(out);
    reverse_ = (reverse_ & !reset) | ((colours.flags & part_reverses) != 0);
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
