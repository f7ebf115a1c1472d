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

// Whether the encoder finds nothing to draw on the screen.
bool nothing_to_draw(const ScreenImage& image)
{
    for (int i = 0; i < scan_limit; i += 2)
        if (cell_is_visible(normalised_cell(image, i)))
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
        find_picture_end();
    return mode_ == InputMode::binary_screens ? read_binary_screen(image) : play_ansi_text(image);
}

// A file that ends in a SAUCE tail: the screen images end where it starts (or at the
// Ctrl-Z before it, if that is where whole screens end); ANSI text ends where it
// starts.
void ScreenReader::find_picture_end()
{
    picture_end_known_ = true;
    const FileTail file = sauce_tail_of_file(input_fd_);
    if (file.tail.bytes == 0)
        return;
    const off_t start = file.size - static_cast<off_t>(file.tail.bytes);
    if (mode_ == InputMode::ansi_text || start % screen_size == 0)
        input_left_ = start;
    else if (file.tail.after_mark && (start - 1) % screen_size == 0)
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
    report_failure(console_, Failure::improper_format, input_path_, 0);
    return improper_format_status;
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
    played_.blank = nothing_to_draw(image);
    played_.unix_line_ends = line_feed_played_ && !carriage_return_played_ && !line_feed_as_cr_lf_;
}

} // namespace veldran
