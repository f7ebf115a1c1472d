#include "screen_converter/encoder_stream.h"

#include "dos_runtime/pc_colours.h"

#include <cstdlib>

namespace veldran {

namespace {

constexpr std::uint8_t escape = 27;
constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t backspace = 8;

// Foreground digits after which the terminal is taken to have lost its bright bit,
// so a bright target names it again.
constexpr char bright_dropping_digits[] = {'0', '5', '6', '7'};

constexpr bool drops_bright(char digit)
{
    for (const char d : bright_dropping_digits)
        if (d == digit)
            return true;
    return false;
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
        append(byte);
}

void EncoderStream::append_repeated(std::uint8_t byte, int count)
{
    for (int i = 0; i < count; ++i)
        append(byte);
}

void EncoderStream::append_number(int value)
{
    char digits[8];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0)
        append(static_cast<std::uint8_t>(digits[--n]));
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

    if (plain_motion_fits(rows_down, column, from, black)) {
        if (column < from && (column == 1 || (black && column < from - column))) {
            append(carriage_return);
            from = 1;
        }
        append_repeated(line_feed, rows_down);
        for (; from < column; ++from)
            append(space);
        for (; from > column; --from)
            append(backspace);
        return;
    }
    append_escape_motion(row, column, rows_down, from);
}

void EncoderStream::append_escape_motion(int row, int column, int rows_down, int from)
{
    append(escape);
    append('[');
    // A count of 1 is left out: ESC[C, ESC[D, ESC[A, ESC[B.
    if (rows_down == 0 && from != 1) {
        const int count = std::abs(column - from);
        if (count > 1)
            append_number(count);
        append(column > from ? 'C' : 'D');
    } else if (column == from) {
        const int count = std::abs(rows_down);
        if (count > 1)
            append_number(count);
        append(rows_down > 0 ? 'B' : 'A');
    } else {
        append_number(row);
        append(';');
        append_number(column);
        append('H');
    }
}

void EncoderStream::emit_attribute_change(std::uint8_t target)
{
    const std::uint8_t base = target & 0x77;
    append(escape);
    append('[');
    if (keeps_bits_lacking(current_, target) || base == 0x07 || (reverse_ && base != 0x70)) {
        append('0');
        append(';');
        current_ = normal_attribute;
        reverse_ = false;
    }
    // Black on white from the default colours is reverse video.
    if ((current_ & 0x77) == 0x07 && base == 0x70) {
        append('7');
        append(';');
        current_ ^= 0x77;
        reverse_ = true;
    }
    if (background(current_) != background(target)) {
        append('4');
        append(static_cast<std::uint8_t>(dos::ansi_colour_digit(background(target))));
        append(';');
    }
    if (foreground(current_) != foreground(target)) {
        const char digit = dos::ansi_colour_digit(foreground(target));
        append('3');
        append(static_cast<std::uint8_t>(digit));
        append(';');
        if (drops_bright(digit))
            current_ &= static_cast<std::uint8_t>(~bright_bit);
    }
    if ((target & bright_bit) != 0 && (current_ & bright_bit) == 0) {
        append('1');
        append(';');
    }
    if (has_blink(target) && !has_blink(current_)) {
        append('5');
        append(';');
    }
    buffer_[fill_ - 1] = 'm'; // the last byte appended is always a ';'
    current_ = target;
}

void EncoderStream::put_character(int index, std::uint8_t character)
{
    append(character);
    last_character_ = character;
    expected_ = index + 2;
}

int EncoderStream::hand_over(ScreenSink& sink)
{
    const int status = sink.take(buffer_.data(), fill_);
    fill_ = 0;
    return status;
}

int EncoderStream::flush_when_full(ScreenSink& sink)
{
    return fill_ > flush_threshold ? hand_over(sink) : 0;
}

int EncoderStream::finish(ScreenSink& sink)
{
    if (current_ != normal_attribute)
        emit_attribute_change(normal_attribute); // always ESC[0m
    return fill_ > 0 ? hand_over(sink) : 0;
}

} // namespace veldran
