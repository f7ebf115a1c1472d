#include "screen_converter/screen_files.h"

#include "screen_converter/driver_messages.h"

#include "dos_runtime/fd_io.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

ScreenFileWriter::ScreenFileWriter(const char* output_base, ScanOrder order,
                                   ConsoleOutput& console, int& output_handle, int input_fd)
    : output_base_(output_base), order_(order), console_(console), output_handle_(output_handle)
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
    return error;
}

int ScreenFileWriter::write_screen_file(const ScreenImage& image)
{
    ++screen_counter_;
    output_name_ = output_file_name(output_base_, screen_counter_);
    if (const int status = open_output_file())
        return status;
    FileSink sink(*this);
    if (const int status = encode_screen(image, order_, sink))
        return status;
    if (const int error = write_chunks())
        return error;
    const int fd = output_handle_;
    output_handle_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        report_failure(console_, Failure::writing_output, output_name_.c_str(), error);
        return error;
    }
    return 0;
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
    const int error = chunks_.write_to(output_handle_, [this](const std::uint8_t* bytes, std::size_t count) {
        console_.echo(bytes, count);
    });
    if (error != 0)
        report_failure(console_, Failure::writing_output, output_name_.c_str(), error);
    return error;
}

} // namespace veldran
