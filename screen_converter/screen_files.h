#pragma once
// The numbered output files: one per screen, named "<base>.001", "<base>.002", ...,
// each filled by the encoder (or, for UTF-8 text, with the screen's text) while
// every encoded chunk is shown on the console as well, when asked to. With the base
// "-" the outputs go to standard output one after another instead.
#include "screen_converter/console_output.h"
#include "screen_converter/file_chunks.h"
#include "screen_converter/picture_spool.h"
#include "screen_converter/screen_encoder.h"
#include "screen_converter/utf8_screen.h"

#include <string>
#include <sys/types.h>

namespace veldran {

// The base, a point and the number with at least three digits, formed in full
// however long the base and however large the number.
std::string output_file_name(const std::string& base, long number);

// What goes into each output and where.
struct OutputStyle {
    ScanOrder order = horizontal_scan;
    bool utf8_text = false;          // the screen as UTF-8 text rather than encoded
    bool png_pictures = false;       // the screen's rows as a PNG picture
    bool ice_colours = false;        // the top bit a bright background (UTF-8 text, PNG): as
                                     // the console has it when each output is written
    bool encode_for_ice = false;     // ANSI outputs with iCE colours for an iCE display (--art)
    bool echo = true;                // each encoded chunk shown on the console too
    bool to_standard_output = false; // no files: standard output gets every output
};

class ScreenFileWriter {
public:
    // `output_handle` is where the open output file is kept, for the exit handler;
    // `input_fd` is the input, which no output file may be.
    ScreenFileWriter(const char* output_base, const OutputStyle& style, ConsoleOutput& console,
                     int& output_handle, int input_fd);

    // Names, creates (or truncates) and fills the next file. Returns 0, or the error
    // number of the failed open, write or close, which it has reported. A file whose
    // write or close failed is removed (the message says so) and stays open for the
    // exit handler. A file that is the input is left as it is, and
    // output_is_input_status returned. `rows` says which rows UTF-8 text holds.
    int write_screen_file(const ScreenImage& image, TextRows rows = TextRows::up_to_last_shown);

    // After the last screen: with OUTBASE "-", PNG pictures are one picture of the rows
    // of every output written, made now that its height is known. Returns 0, or the
    // status of the failed write (reported). Nothing to do for the other outputs, or
    // after a failed write.
    int finish();

    // UTF-8 text and pictures show every glyph, among them those that the encoder
    // never draws (0Ah, 0Dh, 1Ah), and iCE colours whenever they are on.
    bool shows_every_glyph() const { return style_.utf8_text || style_.png_pictures; }

    static constexpr int output_is_input_status = 3;

private:
    class FileSink;
    int flush_output(const std::uint8_t* bytes, std::size_t count);
    int write_chunks();
    int open_output_file();
    int fill_output(const ScreenImage& image, TextRows rows);
    int close_output_file();
    int failed_write(int error);
    int picture_failed(int status);
    int spool_failed(int error);

    const char* output_base_;
    OutputStyle style_;
    ConsoleOutput& console_;
    int& output_handle_;
    long screen_counter_ = 0; // wide enough never to wrap
    std::string output_name_;
    int output_fd_ = -1; // the output being filled: output_handle_, or standard output
    bool input_known_ = false;
    dev_t input_device_ = 0;
    ino_t input_inode_ = 0;
    FileChunks chunks_; // the encoded bytes on their way to the open file
    PictureSpool spool_; // PNG on standard output: the rows of the outputs so far
    bool write_failed_ = false;
};

} // namespace veldran
