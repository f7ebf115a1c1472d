/*
 * Plays bytes on an emulated console and passes them on in one of two ways. The constructor
 * settles which: with a view_ the descriptor gets a drawn picture, without one the bytes
 * themselves, gathered in buffer_ until flush(). A nonzero stop_status_ makes write() do nothing.
 */
#include "screen_converter/console_output.h"

#include "screen_converter/unfinished_output.h"

#include "dos_runtime/fd_io.h"

#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

namespace veldran {

class ConsoleOutput::FdOutput final : public TerminalOutput {
public:
    explicit FdOutput(int fd) : fd_(fd) {}
    void write(const char* bytes, std::size_t count) override
    {
        dos::write_all(fd_, bytes, count); // the console is only watched
    }

private:
    int fd_;
};

TerminalSize terminal_size(int fd)
{
    TerminalSize size{dos::screen_rows, dos::screen_columns};
    winsize window{};
    if (ioctl(fd, TIOCGWINSZ, &window) == 0) {
        if (window.ws_row > 0)
            size.rows = window.ws_row;
        if (window.ws_col > 0)
            size.columns = window.ws_col;
    }
    return size;
}

ConsoleOutput::ConsoleOutput(int fd) : ConsoleOutput(fd, fd >= 0 && isatty(fd) == 1) {}

ConsoleOutput::ConsoleOutput(int fd, bool terminal) : fd_(fd)
{
    if (terminal) {
        terminal_ = std::make_unique<FdOutput>(fd);
        view_ = std::make_unique<TerminalView>(*terminal_, terminal_size(fd));
        reset_terminal_on_stop(fd);
    }
}

ConsoleOutput::~ConsoleOutput()
{
    flush();
}

void ConsoleOutput::use_ice_colours()
{
    console_.set_ice_colours(true);
    if (view_)
        view_->use_ice_colours(true);
}

void ConsoleOutput::use_art_rules()
{
    const bool ice = console_.ice_colours();
    // The new console replaces everything set on or played into the old one; only the iCE setting
    // is carried over.
    console_ = dos::AnsiConsole(dos::ConsoleRules::art_viewer);
    console_.set_ice_colours(ice);
}

void ConsoleOutput::write(const std::uint8_t* bytes, std::size_t count)
{
    if (stop_status_ != 0)
        return;
    console_.write(bytes, count);
    if (stop_status_ != 0)
        return; // what failed meanwhile was reported below the picture, which stays closed
    if (view_) {
        // The bytes just played may have switched iCE colours, so the view must know before it
        // draws.
        view_->use_ice_colours(console_.ice_colours());
        view_->show(console_.screen());
    } else {
        copy(bytes, count);
    }
}

void ConsoleOutput::echo(const std::uint8_t* bytes, std::size_t count)
{
    if (view_)
        write(bytes, count);
    else
        copy(bytes, count);
}

void ConsoleOutput::copy(const std::uint8_t* bytes, std::size_t count)
{
    if (fd_ < 0)
        return;
    // Flushing first keeps the order: with 100 bytes gathered, a block of 40000 sends those 100,
    // then goes out directly without being copied.
    if (count > buffer_bytes - fill_)
        flush();
    if (count >= buffer_bytes) {
        dos::write_all(fd_, bytes, count); // the console is only watched
        return;
    }
    std::memcpy(buffer_ + fill_, bytes, count);
    fill_ += count;
}

void ConsoleOutput::flush()
{
    if (fill_ > 0)
        dos::write_all(fd_, buffer_, fill_);
    // Cleared even if the write failed, so the destructor does not send the same bytes again after
    // finish().
    fill_ = 0;
}

void ConsoleOutput::finish()
{
    flush();
    if (view_)
        view_->finish();
}

} // namespace veldran
