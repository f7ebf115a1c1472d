#include "screen_converter/screen_files.h"

#include "screen_converter/driver_messages.h"

#include "dos_runtime/fd_io.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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
                                   ConsoleOutput& console, int& output_handle)
    : output_base_(output_base), order_(order), console_(console), output_handle_(output_handle)
{
}

int ScreenFileWriter::write_screen_file(const ScreenImage& image)
{
    ++screen_counter_;
    output_name_ = output_file_name(output_base_, screen_counter_);
    // An existing file is cut to nothing first, so no tail of a longer old one stays.
    output_handle_ = ::open(output_name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (output_handle_ < 0) {
        const int error = errno;
        report_failure(console_, Failure::opening_output, output_name_.c_str(), error);
        return error;
    }
    FileSink sink(*this);
    if (const int status = encode_screen(image, order_, sink))
        return status;
    const int fd = output_handle_;
    output_handle_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        report_failure(console_, Failure::writing_output, output_name_.c_str(), error);
        return error;
    }
    return 0;
}

// Each chunk goes to the console first, then to the file.
int ScreenFileWriter::flush_output(const std::uint8_t* bytes, std::size_t count)
{
    console_.write(bytes, count);
    if (const int error = dos::write_all(output_handle_, bytes, count)) {
        report_failure(console_, Failure::writing_output, output_name_.c_str(), error);
        return error;
    }
    return 0;
}

} // namespace veldran
