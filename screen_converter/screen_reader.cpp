#include "screen_converter/screen_reader.h"

#include "screen_converter/driver_messages.h"

#include "dos_runtime/fd_io.h"

#include <cerrno>
#include <cstring>

namespace veldran {

namespace {

// Reset the attributes and clear the screen, before the ANSI text is played.
constexpr std::uint8_t console_reset[] = {0x1b, '[', '0', 'm', 0x1b, '[', '2', 'J'};

constexpr std::uint8_t end_of_file_mark = 0x1A; // Ctrl-Z

constexpr int improper_format_status = 11; // the system's number for an invalid format

} // namespace

ScreenReader::ScreenReader(int input_fd, const char* input_path, InputMode mode,
                           ConsoleOutput& console)
    : input_fd_(input_fd), input_path_(input_path), mode_(mode), console_(console)
{
}

int ScreenReader::read_next_screen(ScreenImage& image)
{
    return mode_ == InputMode::binary_screens ? read_binary_screen(image) : play_ansi_text(image);
}

bool ScreenReader::read_chunk(ScreenImage& image)
{
    last_read_count_ = dos::read_full(input_fd_, image.data(), image.size());
    if (last_read_count_ >= 0)
        return true;
    read_error_ = errno;
    report_failure(console_, Failure::reading_input, input_path_, read_error_);
    return false;
}

int ScreenReader::read_binary_screen(ScreenImage& image)
{
    if (!read_chunk(image))
        return read_error_;
    if (last_read_count_ == 0 || last_read_count_ == static_cast<ssize_t>(image.size()))
        return 0;
    report_failure(console_, Failure::improper_format, input_path_, 0);
    return improper_format_status;
}

// The text ends at its first Ctrl-Z: that byte and everything after it (typically a
// SAUCE record of title and author) are neither played nor read.
int ScreenReader::play_ansi_text(ScreenImage& image)
{
    if (!read_chunk(image))
        return read_error_;
    console_.write(console_reset, sizeof console_reset);
    while (last_read_count_ > 0) {
        const std::size_t count = static_cast<std::size_t>(last_read_count_);
        const void* mark = std::memchr(image.data(), end_of_file_mark, count);
        const std::size_t playable =
            mark ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - image.data())
                 : count;
        if (playable > 0)
            console_.write(image.data(), playable);
        if (mark) {
            last_read_count_ = 0;
            break;
        }
        if (!read_chunk(image))
            return read_error_;
    }
    capture_console_screen(image);
    return 0;
}

void ScreenReader::capture_console_screen(ScreenImage& image) const
{
    image = console_.screen();
}

} // namespace veldran
