#pragma once
// The numbered output files: one per screen, named "<base>.001", "<base>.002", ...,
// each filled by the encoder while every chunk is shown on the console as well.
#include "screen_converter/console_output.h"
#include "screen_converter/file_chunks.h"
#include "screen_converter/screen_encoder.h"

#include <string>

namespace veldran {

// The base, a point and the number with at least three digits, formed in full
// however long the base and however large the number.
std::string output_file_name(const std::string& base, long number);

class ScreenFileWriter {
public:
    // `output_handle` is where the open output file is kept, for the exit handler.
    ScreenFileWriter(const char* output_base, ScanOrder order, ConsoleOutput& console,
                     int& output_handle);

    // Names, creates (or truncates) and fills the next file. Returns 0, or the error
    // number of the failed open, write or close, which it has reported. After a
    // failed write the file stays open for the exit handler.
    int write_screen_file(const ScreenImage& image);

private:
    class FileSink;
    int flush_output(const std::uint8_t* bytes, std::size_t count);
    int write_chunks();

    const char* output_base_;
    ScanOrder order_;
    ConsoleOutput& console_;
    int& output_handle_;
    long screen_counter_ = 0; // wide enough never to wrap
    std::string output_name_;
    FileChunks chunks_; // the encoded bytes on their way to the open file
};

} // namespace veldran
