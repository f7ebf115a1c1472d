#include "screen_converter/veldran_program.h"

#include "screen_converter/command_line.h"
#include "screen_converter/console_output.h"
#include "screen_converter/driver_messages.h"
#include "screen_converter/open_files.h"
#include "screen_converter/picture_pages.h"
#include "screen_converter/sauce_tail.h"
#include "screen_converter/screen_files.h"
#include "screen_converter/screen_reader.h"
#include "screen_converter/unfinished_output.h"

#include "dos_runtime/fd_io.h"
#include "dos_runtime/standard_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldran {

namespace {

void say(const char* text)
{
    dos::write_all(STDOUT_FILENO, text, std::strlen(text));
}

constexpr char picture_to_terminal_message[] =
    "VELDRAN writes no PNG picture to a terminal: 'veldran -T -P --png art.ans - > art.png',"
    " or an OUTBASE that names the files\n";

// The encoded outputs are shown on the console as they are written, as the DOS
// program showed them, except where that cannot be: UTF-8 text and PNG pictures are
// no console input, the pages of ANSI text are written while the text still plays,
// and with OUTBASE "-" standard output holds the outputs alone.
OutputStyle output_style(const CommandLine& line, bool ice_colours)
{
    OutputStyle style;
    style.order = line.scan_order;
    style.utf8_text = line.utf8_text;
    style.png_pictures = line.png_pictures;
    style.ice_colours = ice_colours;
    style.encode_for_ice = line.art;
    style.to_standard_output = line.outputs_to_standard_output();
    const bool text_playing = line.pages && line.input_mode == InputMode::ansi_text;
    style.echo = !line.utf8_text && !line.png_pictures && !text_playing && !style.to_standard_output;
    return style;
}

void report_played_notes(const CommandLine& line, ConsoleOutput& console,
                         const PlayedPicture& picture, bool blank_pages)
{
    std::string notes;
    if (line.pages) {
        if (blank_pages)
            notes = blank_picture_note(line.input_path);
    } else {
        notes = played_picture_notes(line.input_path, picture.rows_scrolled, picture.blank);
    }
    if (picture.unix_line_ends)
        notes += unix_line_ends_note(line.input_path);
    if (!line.art && picture.sequences_drawn_as_text > 0)
        notes += art_sequences_note(line.input_path, picture.sequences_drawn_as_text);
    report_notes(console, notes);
}

// Reads screen after screen and writes a file for each, until the input ends or
// something fails.
int write_screens(const CommandLine& line, ConsoleOutput& console, ScreenReader& reader,
                  ScreenFileWriter& writer)
{
    ScreenImage image{};
    if (line.pages && line.input_mode == InputMode::binary_screens) {
        PicturePages pages(writer, console);
        if (const int status = reader.read_image_rows(
                [&pages](const std::uint8_t* cells) { return pages.add_row(cells); }))
            return status;
        if (const int status = pages.finish())
            return status;
        report_played_notes(line, console, reader.played_picture(), pages.blank());
        return 0;
    }
    if (line.pages) {
        PicturePages pages(writer, console);
        console.keep_scrolled_rows(&pages);
        const int status = reader.read_next_screen(image);
        console.keep_scrolled_rows(nullptr);
        if (status != 0)
            return status;
        if (const int page_status = pages.finish(image))
            return page_status;
        report_played_notes(line, console, reader.played_picture(), pages.blank());
        return 0;
    }
    do {
        if (const int status = reader.read_next_screen(image))
            return status;
        if (line.input_mode == InputMode::binary_screens && reader.input_ended())
            break;
        if (const int status = writer.write_screen_file(image))
            return status;
    } while (!reader.input_ended());
    if (line.input_mode == InputMode::ansi_text)
        report_played_notes(line, console, reader.played_picture(), false);
    return 0;
}

// The screens, then what the outputs still need once the last is written: the one
// PNG picture on standard output holds the rows of every output written, also when
// the input failed after some (as the outputs on standard output do).
int convert_screens(const CommandLine& line, ConsoleOutput& console, bool ice_colours)
{
    ScreenReader reader(open_files.input, line.input_path, line.input_mode,
                        line.line_feed_as_cr_lf, console);
    ScreenFileWriter writer(line.output_base, output_style(line, ice_colours), console,
                            open_files.output, open_files.input);
    const int status = write_screens(line, console, reader, writer);
    const int finish_status = writer.finish();
    return status != 0 ? status : finish_status;
}

// An output base that names a folder would put the files beside it ("/tmp.001") or
// hide them in it ("..001"): refused before anything is written.
bool output_base_is_folder(const char* base)
{
    struct stat status {};
    return stat(base, &status) == 0 && S_ISDIR(status.st_mode);
}

// OUTBASE "-" with standard output appended to the input file itself (`>> art.ans`):
// the outputs would be read back and played as more of the text, without end.
bool standard_output_is_input(int input_fd)
{
    struct stat output {};
    struct stat input {};
    return fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode) && fstat(input_fd, &input) == 0 &&
           output.st_dev == input.st_dev && output.st_ino == input.st_ino;
}

} // namespace

int run_veldran(int argc, char** argv)
{
    std::atexit(close_files_at_exit);
    const dos::StandardOption option = dos::standard_option(argc, argv);
    if (option == dos::StandardOption::help) {
        say(help_text);
        return 0;
    }
    if (option == dos::StandardOption::version) {
        say(version_line);
        return 0;
    }
    CommandLine line;
    if (parse_command_line(argc, argv, line) != 0)
        return 1;
    // A PNG picture is binary: a terminal on standard output gets none of it, as
    // compressors refuse one, and nothing is opened.
    if (line.png_pictures && line.outputs_to_standard_output() && isatty(STDOUT_FILENO)) {
        dos::write_all(STDERR_FILENO, picture_to_terminal_message, std::strlen(picture_to_terminal_message));
        return 1;
    }
    catch_stop_signals();

    // The console only shows the conversion: a reader that went away does not end it
    // (SIGPIPE is ignored from the start). When the outputs go to standard output, the
    // console is played and shown nowhere.
    const bool to_standard_output = line.outputs_to_standard_output();
    ConsoleOutput console(to_standard_output ? -1 : STDOUT_FILENO);

    open_files.input = ::open(line.input_path, O_RDONLY | O_CLOEXEC);
    if (open_files.input < 0) {
        const int error = errno;
        report_failure(console, Failure::opening_input, line.input_path, error);
        return error;
    }
    if (!to_standard_output && output_base_is_folder(line.output_base)) {
        report_failure(console, Failure::output_is_folder, line.output_base, 0);
        return EISDIR;
    }
    if (to_standard_output && standard_output_is_input(open_files.input)) {
        report_failure(console, Failure::output_is_input, line.output_base, 0);
        return ScreenFileWriter::output_is_input_status;
    }
    if (line.art)
        console.use_art_rules();
    // A picture drawn for iCE colours says so in its SAUCE record.
    const bool ice_colours =
        line.ice_colours || (sauce_tail_of_file(open_files.input).tail.flags & sauce_ice_colours) != 0;
    if (ice_colours)
        console.use_ice_colours();
    const int status = convert_screens(line, console, ice_colours);
    console.finish();
    return status;
}

} // namespace veldran
