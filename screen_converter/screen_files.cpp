#include "screen_converter/screen_files.h"

#include "screen_converter/driver_messages.h"
#include "screen_converter/png_picture.h"
#include "screen_converter/unfinished_output.h"
#include "screen_converter/utf8_screen.h"

#include "dos_runtime/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace veldran {

std::string output_file_name(const std::string& base, long number)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, ".%03ld", number);
    return base + digits;
}

class ScreenFileWriter::FileSink : public ScreenSink {
public:
    explicit FileSink(ScreenFileWriter& writer) : writer_(writer) {}
    int take(const std::uint8_t* bytes, std::size_t count) override
    {
        return writer_.flush_output(bytes, count);
    }

private:
    ScreenFileWriter& writer_;
};

ScreenFileWriter::ScreenFileWriter(const char* output_base, const OutputStyle& style,
                                   ConsoleOutput& console, int& output_handle, int input_fd)
    : output_base_(output_base), style_(style), console_(console), output_handle_(output_handle)
{
    struct stat input {};
    if (fstat(input_fd, &input) == 0) {
        input_known_ = true;
        input_device_ = input.st_dev;
        input_inode_ = input.st_ino;
    }
}

// Opened without truncating, so that the file can be told from the input first (by
// the file itself, however it is named); an existing file is then cut to nothing, so
// no tail of a longer old one stays. Returns 0 or the run's status, reported.
int ScreenFileWriter::open_output_file()
{
    output_handle_ = ::open(output_name_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    struct stat output {};
    int error = output_handle_ < 0 || fstat(output_handle_, &output) != 0 ? errno : 0;
    if (error == 0 && input_known_ && output.st_dev == input_device_ &&
        output.st_ino == input_inode_) {
        ::close(output_handle_);
        output_handle_ = -1;
        report_failure(console_, Failure::output_is_input, output_name_.c_str(), 0);
        return output_is_input_status;
    }
    if (error == 0 && S_ISREG(output.st_mode) && output.st_size > 0 && ftruncate(output_handle_, 0) != 0)
        error = errno;
    if (error != 0)
        report_failure(console_, Failure::opening_output, output_name_.c_str(), error);
    else
        writing_output(output_handle_, output_name_.c_str(), output);
    return error;
}

int ScreenFileWriter::write_screen_file(const ScreenImage& image, TextRows rows)
{
    ++screen_counter_;
    style_.ice_colours = console_.ice_colours(); // the text played may have switched them
    if (style_.to_standard_output) {
        output_name_.assign(1, '-');
        output_fd_ = STDOUT_FILENO;
        return fill_output(image, rows);
    }
    output_name_ = output_file_name(output_base_, screen_counter_);
    if (const int status = open_output_file())
        return status;
    output_fd_ = output_handle_;
    if (const int status = fill_output(image, rows))
        return status;
    return close_output_file();
}

// The encoded stream, or the text, through the chunks to the output. A failed write
// has been reported (and its file removed).
int ScreenFileWriter::fill_output(const ScreenImage& image, TextRows rows)
{
    FileSink sink(*this);
    if (style_.png_pictures && style_.to_standard_output) {
        // The one picture is made at the end, once its height is known.
        constexpr std::size_t picture_rows = 23;
        if (const int error = spool_.add(image.data(), picture_rows, style_.ice_colours))
            return spool_failed(error);
        return 0;
    }
    if (style_.png_pictures) {
        if (const int status = PngPicture::write_screen(image, style_.ice_colours, sink))
            return picture_failed(status);
    } else if (style_.utf8_text) {
        const std::string text = utf8_screen_text(image, style_.ice_colours, rows);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        constexpr std::size_t piece = 4096;
        for (std::size_t at = 0; at < text.size(); at += piece)
            if (const int status = sink.take(bytes + at, std::min(piece, text.size() - at)))
                return status;
    } else if (const int status = encode_screen(image, style_.order, sink,
                                                style_.encode_for_ice && style_.ice_colours)) {
        return status;
    }
    if (const int error = write_chunks())
        return error;
    return 0;
}

// A close that fails is a failed write, whose file is removed. The file is taken for
// whole just before: a signal that comes meanwhile leaves it, with all its bytes written.
int ScreenFileWriter::close_output_file()
{
    const int fd = output_handle_;
    output_handle_ = -1;
    finished_output();
    if (::close(fd) == 0)
        return 0;
    const int error = errno;
    writing_output_again();
    return failed_write(error);
}

int ScreenFileWriter::finish()
{
    if (!style_.png_pictures || !style_.to_standard_output || write_failed_ || spool_.rows() == 0)
        return 0;
    output_name_.assign(1, '-');
    output_fd_ = STDOUT_FILENO;
    if (const int error = spool_.rewind())
        return spool_failed(error);
    FileSink sink(*this);
    PngPicture picture(sink);
    if (const int status = picture.begin(spool_.rows()))
        return picture_failed(status);
    std::uint8_t row[PictureSpool::row_bytes];
    bool ice_colours = false;
    for (long long n = 0; n < spool_.rows(); ++n) {
        if (const int error = spool_.read_row(row, ice_colours))
            return spool_failed(error);
        if (const int status = picture.add_row(row, ice_colours))
            return picture_failed(status);
    }
    if (const int status = picture.finish())
        return picture_failed(status);
    return write_chunks();
}

// A picture fails when its output refused bytes (reported already), when it is too
// tall for a PNG image, or when libpng was refused memory, which ends the run as any
// refused memory does (the unfinished output removed, one line said).
int ScreenFileWriter::picture_failed(int status)
{
    if (write_failed_)
        return status;
    if (status == ENOMEM)
        throw std::bad_alloc();
    return failed_write(status);
}

// The rows of the picture on standard output could not be kept: the message names
// where they were to wait, since standard output itself took nothing.
int ScreenFileWriter::spool_failed(int error)
{
    write_failed_ = true;
    report_failure(console_, Failure::keeping_rows, PictureSpool::folder(), error);
    return error;
}

int ScreenFileWriter::failed_write(int error)
{
    write_failed_ = true;
    // A reader of OUTBASE "-" that went away (`veldran ... - | less` quit early) wants
    // no more: the run ends with that error's number, and without a word about it.
    if (style_.to_standard_output && error == EPIPE)
        return error;
    const Removal removal = remove_unfinished_output();
    report_failure(console_, Failure::writing_output, output_name_.c_str(), error);
    report_notes(console_, removal_note(output_name_.c_str(), removal));
    return error;
}

// The encoder's chunks are gathered and reach the file in few writes; the console
// gets each chunk once the file has taken it.
int ScreenFileWriter::flush_output(const std::uint8_t* bytes, std::size_t count)
{
    if (!chunks_.fits(count))
        if (const int error = write_chunks())
            return error;
    chunks_.add(bytes, count);
    return 0;
}

int ScreenFileWriter::write_chunks()
{
    const int error = chunks_.write_to(output_fd_, [this](const std::uint8_t* bytes, std::size_t count) {
        if (style_.echo)
            console_.echo(bytes, count);
    });
    return error != 0 ? failed_write(error) : 0;
}

} // namespace veldran
