#include "screen_converter/veldran_program.h"

#include "screen_converter/command_line.h"
#include "screen_converter/console_output.h"
#include "screen_converter/driver_messages.h"
#include "screen_converter/open_files.h"
#include "screen_converter/screen_files.h"
#include "screen_converter/screen_reader.h"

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

// Reads screen after screen and writes a file for each, until the input ends or
// something fails.
int convert_screens(const CommandLine& line, ConsoleOutput& console)
{
    ScreenReader reader(open_files.input, line.input_path, line.input_mode,
                        line.line_feed_as_cr_lf, console);
    ScreenFileWriter writer(line.output_base, line.scan_order, console, open_files.output,
                            open_files.input);
    ScreenImage image{};
    do {
        if (const int status = reader.read_next_screen(image))
            return status;
        if (line.input_mode == InputMode::binary_screens && reader.input_ended())
            break;
        if (const int status = writer.write_screen_file(image))
            return status;
    } while (!reader.input_ended());
    if (line.input_mode == InputMode::ansi_text) {
        const PlayedPicture& picture = reader.played_picture();
        report_notes(console, played_picture_notes(line.input_path, picture.rows_scrolled,
                                                   picture.blank));
    }
    return 0;
}

// An output base that names a folder would put the files beside it ("/tmp.001") or
// hide them in it ("..001"): refused before anything is written.
bool output_base_is_folder(const char* base)
{
    struct stat status {};
    return stat(base, &status) == 0 && S_ISDIR(status.st_mode);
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

    // The console only shows the conversion: a reader that went away does not end it
    // (SIGPIPE is ignored from the start).
    ConsoleOutput console(STDOUT_FILENO);

    open_files.input = ::open(line.input_path, O_RDONLY | O_CLOEXEC);
    if (open_files.input < 0) {
        const int error = errno;
        report_failure(console, Failure::opening_input, line.input_path, error);
        return error;
    }
    if (output_base_is_folder(line.output_base)) {
        report_failure(console, Failure::output_is_folder, line.output_base, 0);
        return EISDIR;
    }
    const int status = convert_screens(line, console);
    console.finish();
    return status;
}

} // namespace veldran
