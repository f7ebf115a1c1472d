#pragma once
// The numbered output files: one per screen, named "<base>.001", "<base>.002", ...,
// each filled by the encoder while every chunk is shown on the console as well.
#include "screen_converter/console_output.h"
#include "screen_converter/file_chunks.h"
#include "screen_converter/screen_encoder.h"

#include <string>
#include <sys/types.h>

namespace veldran {

// The base, a point and the number with at least three digits, formed in full
// however long the base and however large the number.
std::string output_file_name(const std::string& base, long number);

class ScreenFileWriter {
public:
    // `output_handle` is where the open output file is kept, for the exit handler;
    // `input_fd` is the input, which no output file may be.
    ScreenFileWriter(const char* output_base, ScanOrder order, ConsoleOutput& console,
                     int& output_handle, int input_fd);

    // Names, creates (or truncates) and fills the next file. Returns 0, or the error
    // number of the failed open, write or close, which it has reported. After a
    // failed write the file stays open for the exit handler. A file that is the input
    // is left as it is, and output_is_input_status returned.
    int write_screen_file(const ScreenImage& image);

    static constexpr int output_is_input_status = 3;

private:
    class FileSink;
    int flush_output(const std::uint8_t* bytes, std::size_t count);
    int write_chunks();
    int open_output_file();

    const char* output_base_;
    ScanOrder order_;
    ConsoleOutput& console_;
    int& output_handle_;
    long screen_counter_ = 0; // wide enough never to wrap
    std::string output_name_;
    bool input_known_ = false;
    dev_t input_device_ = 0;
    ino_t input_inode_ = 0;
    FileChunks chunks_; // the encoded bytes on their way to the open file
};

} // namespace veldran
