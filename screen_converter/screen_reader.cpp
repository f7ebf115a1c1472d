#include "screen_converter/screen_reader.h"

#include "screen_converter/driver_messages.h"
#include "screen_converter/encoder_cells.h"
#include "screen_converter/sauce_tail.h"

#include "dos_runtime/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace veldran {

namespace {

// Reset the attributes and clear the screen, before the ANSI text is played.
constexpr std::uint8_t console_reset[] = {0x1b, '[', '0', 'm', 0x1b, '[', '2', 'J'};

constexpr std::uint8_t end_of_file_mark = 0x1A; // Ctrl-Z
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint8_t line_feed = 0x0A;

constexpr int improper_format_status = 11; // the system's number for an invalid format

constexpr off_t screen_size = static_cast<off_t>(dos::screen_bytes);
constexpr std::size_t row_size = 2 * dos::screen_columns;
constexpr int image_columns = dos::screen_columns;

// -B -P reads an image this many rows at a time.
constexpr std::size_t image_chunk_rows = 400;

// Whether the encoder finds nothing to draw on the screen.
bool nothing_to_draw(const ScreenImage& image, std::uint8_t background_bits)
{
    for (int i = 0; i < scan_limit; i += 2)
        if (cell_is_visible(normalised_cell(image, i, background_bits), background_bits))
            return false;
    return true;
}

} // namespace

ScreenReader::ScreenReader(int input_fd, const char* input_path, InputMode mode,
                           bool line_feed_as_cr_lf, ConsoleOutput& console)
    : input_fd_(input_fd), input_path_(input_path), mode_(mode),
      line_feed_as_cr_lf_(line_feed_as_cr_lf), console_(console)
{
}

int ScreenReader::read_next_screen(ScreenImage& image)
{
    if (!picture_end_known_)
        find_picture_end(mode_ == InputMode::ansi_text ? 1 : screen_size);
    return mode_ == InputMode::binary_screens ? read_binary_screen(image) : play_ansi_text(image);
}

// A file that ends in a SAUCE tail: the screen images end where it starts (or at the
// Ctrl-Z before it, if that is where whole screens, or rows, end: the `unit`); ANSI
// text (unit 1) ends where it starts.
void ScreenReader::find_picture_end(off_t unit)
{
    picture_end_known_ = true;
    const FileTail file = sauce_tail_of_file(input_fd_);
    size_known_ = file.size > 0;
    file_tail_ = file.tail;
    picture_bytes_ = file.size;
    if (file.tail.bytes == 0)
        return;
    const off_t start = file.size - static_cast<off_t>(file.tail.bytes);
    picture_bytes_ = file.tail.after_mark ? start - 1 : start;
    if (start % unit == 0)
        input_left_ = picture_bytes_ = start;
    else if (file.tail.after_mark && (start - 1) % unit == 0)
        input_left_ = start - 1;
}

namespace {

// One read, retried only after an interrupt: what the input has now, or its end.
ssize_t read_some(int fd, void* into, std::size_t size)
{
    ssize_t n;
    do
        n = ::read(fd, into, size);
    while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

bool ScreenReader::read_chunk(std::uint8_t* into, std::size_t size, bool whole)
{
    std::size_t wanted = size;
    if (input_left_ >= 0)
        wanted = static_cast<std::size_t>(std::min<off_t>(input_left_, static_cast<off_t>(size)));
    if (wanted == 0)
        last_read_count_ = 0;
    else
        last_read_count_ = whole ? dos::read_full(input_fd_, into, wanted) : read_some(input_fd_, into, wanted);
    if (last_read_count_ >= 0) {
        if (input_left_ >= 0)
            input_left_ -= last_read_count_;
        bytes_read_ += last_read_count_;
        return true;
    }
    read_error_ = errno;
    report_failure(console_, Failure::reading_input, input_path_, read_error_);
    return false;
}

int ScreenReader::read_binary_screen(ScreenImage& image)
{
    if (!read_chunk(image.data(), image.size(), true))
        return read_error_;
    const std::size_t count = static_cast<std::size_t>(last_read_count_);
    if (count == 0 || count == image.size())
        return 0;
    // What follows the last whole screen of an input whose size was not known at the
    // start (a pipe) may still be a SAUCE tail.
    if (is_sauce_tail(image.data(), count)) {
        last_read_count_ = 0;
        return 0;
    }
    if (size_known_)
        return refuse_improper_size(picture_bytes_, file_tail_.bytes != 0, sauce_image_columns(file_tail_));
    const SauceTail tail = sauce_tail_ending(image.data(), count);
    const long long tail_bytes = static_cast<long long>(tail.bytes) + (tail.bytes != 0 && tail.after_mark);
    return refuse_improper_size(bytes_read_ - tail_bytes, tail.bytes != 0, sauce_image_columns(tail));
}

// The improper-format message and the note that says why: `sauce_columns` is -1 with
// -P, which reads rows of any number.
int ScreenReader::refuse_improper_size(long long bytes, bool tail_aside, int sauce_columns)
{
    report_failure(console_, Failure::improper_format, input_path_, 0);
    report_notes(console_, sauce_columns < 0 ? rows_size_note(input_path_, bytes, tail_aside)
                                             : screens_size_note(input_path_, bytes, tail_aside, sauce_columns));
    return improper_format_status;
}

// The image is read a chunk of rows at a time. Through a pipe, whose tail cannot be
// read from its end, as many bytes as the longest tail are held back until the input
// ends, and a tail found there is passed over.
int ScreenReader::read_image_rows(const RowTaker& take_row)
{
    find_picture_end(static_cast<off_t>(row_size));
    if (const int columns = sauce_image_columns(file_tail_); columns != 0 && columns != image_columns) {
        report_notes(console_, image_width_message(input_path_, columns));
        return improper_format_status;
    }
    const off_t to_read = input_left_ >= 0 ? input_left_ : picture_bytes_;
    if (size_known_ && to_read % static_cast<off_t>(row_size) != 0)
        return refuse_improper_size(picture_bytes_, file_tail_.bytes != 0, -1);
    const std::size_t held_back = size_known_ ? 0 : longest_sauce_tail;
    const std::size_t capacity = image_chunk_rows * row_size + held_back;
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    std::size_t fill = 0;
    long long rows_taken = 0;
    for (;;) {
        if (!read_chunk(chunk.get() + fill, capacity - fill, true))
            return read_error_;
        fill += static_cast<std::size_t>(last_read_count_);
        const bool ended = last_read_count_ == 0;
        std::size_t rows_end = fill > held_back ? (fill - held_back) / row_size * row_size : 0;
        if (ended) {
            const SauceTail tail = size_known_ ? SauceTail{} : sauce_tail_ending(chunk.get(), fill);
            std::size_t end = fill - tail.bytes;
            if (end % row_size != 0 && tail.bytes != 0 && tail.after_mark && (end - 1) % row_size == 0)
                --end;
            if (const int columns = sauce_image_columns(tail); columns != 0 && columns != image_columns) {
                report_notes(console_, image_width_message(input_path_, columns));
                return improper_format_status;
            }
            if (end % row_size != 0) {
                const long long bytes = rows_taken * static_cast<long long>(row_size) +
                                        static_cast<long long>(fill - tail.bytes - (tail.bytes && tail.after_mark));
                return refuse_improper_size(bytes, tail.bytes != 0, -1);
            }
            rows_end = end;
        }
        for (std::size_t at = 0; at < rows_end; at += row_size)
            if (const int status = take_row(chunk.get() + at))
                return status;
        rows_taken += static_cast<long long>(rows_end / row_size);
        if (ended)
            return 0;
        std::memmove(chunk.get(), chunk.get() + rows_end, fill - rows_end);
        fill -= rows_end;
    }
}

// The text ends at its first Ctrl-Z, or where a SAUCE tail at the file's end starts
// (find_picture_end): neither that nor anything after it is played, nor read.
int ScreenReader::play_ansi_text(ScreenImage& image)
{
    text_chunk_ = std::make_unique_for_overwrite<std::uint8_t[]>(text_chunk_bytes);
    if (line_feed_as_cr_lf_)
        cr_lf_chunk_ = std::make_unique_for_overwrite<std::uint8_t[]>(2 * text_chunk_bytes);
    std::uint8_t* const chunk = text_chunk_.get();
    if (!read_chunk(chunk, text_chunk_bytes, false))
        return read_error_;
    console_.write(console_reset, sizeof console_reset);
    while (last_read_count_ > 0) {
        const std::size_t count = static_cast<std::size_t>(last_read_count_);
        const void* mark = std::memchr(chunk, end_of_file_mark, count);
        const std::size_t playable =
            mark ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - chunk) : count;
        if (playable > 0)
            play(chunk, playable);
        if (const int status = console_.stop_status())
            return status;
        if (mark) {
            last_read_count_ = 0;
            break;
        }
        if (!read_chunk(chunk, text_chunk_bytes, false))
            return read_error_;
    }
    text_chunk_.reset();
    cr_lf_chunk_.reset();
    capture_console_screen(image);
    return 0;
}

void ScreenReader::play(const std::uint8_t* bytes, std::size_t count)
{
    if (!carriage_return_played_) {
        carriage_return_played_ = std::memchr(bytes, carriage_return, count) != nullptr;
        line_feed_played_ = line_feed_played_ || std::memchr(bytes, line_feed, count) != nullptr;
    }
    if (!line_feed_as_cr_lf_) {
        console_.write(bytes, count);
        return;
    }
    std::uint8_t* const out = cr_lf_chunk_.get();
    std::size_t fill = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] == line_feed)
            out[fill++] = carriage_return;
        out[fill++] = bytes[i];
    }
    console_.write(out, fill);
}

void ScreenReader::capture_console_screen(ScreenImage& image)
{
    image = console_.screen();
    played_.rows_scrolled = console_.rows_scrolled();
    // With --art the outputs are drawn for iCE colours while the text has them on.
    played_.blank =
        nothing_to_draw(image, background_bits_for(console_.art_rules() && console_.ice_colours()));
    played_.unix_line_ends = line_feed_played_ && !carriage_return_played_ && !line_feed_as_cr_lf_;
    played_.sequences_drawn_as_text = console_.sequences_drawn_as_text();
}

} // namespace veldran
