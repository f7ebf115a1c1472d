#include "screen_converter/command_line.h"

#include "dos_runtime/fd_io.h"

#include <cstring>
#include <string>
#include <unistd.h>

namespace veldran {

const char usage_text[] =
    "\n"
    "VELDRAN 1.01  Text screen to compact ANSI converter, by the BBS log suite developers.\n"
    "Free to use, copy and share; every screen is redrawn as it is converted.\n"
    "\n"
    "VELDRAN [-V] [-T] [-B] infile.ext outpath\n\n"
    "   infile.ext    is the input path, filename and extension(e.g. 'INPUT.BIN')\n"
    "   outpath       is the output path and filename(e.g. 'OUTPUT')\n"
    "   -V            is optional, requesting vertical rather than horizontal scan.\n"
    "   -B            input is in binary screen format with 4000 bytes per screen.\n"
    "                 When this is specified, file extensions are numbered in\n"
    "                 ascending order (e.g. 'OUTPUT.001', 'OUTPUT.002') where each\n"
    "                 file represents one 4000-byte image from the input file.\n"
    "   -T            When this is specified, the input file is taken to be\n"
    "                 already in ANSI format, and is re-scanned into a single file.\n\n"
    " Notes:          Either -B or -T must be specified, but not both.\n"
    "                 ANSI.SYS or an equivalent must be loaded.\n"
    "                 (under Desqview use DVANSI.COM or an equivalent)\n";

const char help_text[] =
    "Usage: veldran -B [-V] INPUT OUTBASE\n"
    "       veldran -T [-U] [-V] INPUT OUTBASE\n"
    "Turns 80x25 text screens into compact ANSI files OUTBASE.001, OUTBASE.002, ...\n"
    "\n"
    "Options (upper or lower case, before or after the names):\n"
    "  -B         INPUT holds raw 4000-byte screen images, one output file each\n"
    "  -T         INPUT is ANSI text; OUTBASE.001 gets the screen it leaves\n"
    "  -U         with -T: play each line feed as carriage return and line feed\n"
    "  -V         visit the cells column by column instead of row by row\n"
    "  -h, --help show this help\n"
    "  --version  show the version\n"
    "\n"
    "Examples:\n"
    "  veldran -B screens.bin out/screen    out/screen.001, out/screen.002, ...\n"
    "  veldran -T art.ans art               art.001 redraws what art.ans leaves\n"
    "  veldran -T -U unix-art.ans art       the same for a file with Unix line ends\n"
    "\n"
    "Exit status:\n"
    "  0          success\n"
    "  1          wrong command line (the original usage text is printed)\n"
    "  3          an output file is the input file (it is left as it was)\n"
    "  11         the -B input is not whole 4000-byte screens (a SAUCE tail aside)\n"
    "  21         OUTBASE, or an output file name, is a folder\n"
    "  other      the system's error number of the failed open, read or write\n"
    "\n"
    "Manual: man veldran (from the source tree: man -l screen_converter/veldran.1)\n";

const char version_line[] = "VELDRAN 1.01\n";

namespace {

constexpr int positional_arguments = 2;

struct OptionSeen {
    bool binary_screens = false;
    bool ansi_text = false;
    bool vertical = false;
    const char* unix_line_ends = nullptr; // the -U argument as given
};

// An option is exactly '-' and one letter, in either case.
bool take_option(const char* argument, OptionSeen& seen)
{
    if (argument[1] == '\0' || argument[2] != '\0')
        return false;
    switch (argument[1]) {
    case 'V': case 'v': seen.vertical = true; return true;
    case 'B': case 'b': seen.binary_screens = true; return true;
    case 'T': case 't': seen.ansi_text = true; return true;
    case 'U': case 'u': seen.unix_line_ends = argument; return true;
    default: return false;
    }
}

void report_invalid(const char* argument)
{
    const std::string message = "Invalid argument: '" + std::string(argument) + "'\n";
    dos::write_all(STDERR_FILENO, message.data(), message.size());
}

} // namespace

int parse_command_line(int argc, char** argv, CommandLine& line)
{
    const char* positional[positional_arguments] = {nullptr, nullptr};
    int positional_count = 0;
    int error_count = 0;
    OptionSeen seen;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        bool valid;
        if (argument[0] != '-') {
            valid = positional_count < positional_arguments;
            if (valid)
                positional[positional_count++] = argument;
        } else {
            valid = take_option(argument, seen);
        }
        if (!valid) {
            report_invalid(argument);
            ++error_count;
        }
    }
    // -U only means something to ANSI text; beside -B it is invalid, as any unknown
    // option is.
    if (seen.unix_line_ends && !seen.ansi_text) {
        report_invalid(seen.unix_line_ends);
        ++error_count;
    }
    if (seen.binary_screens == seen.ansi_text || positional_count != positional_arguments ||
        error_count != 0) {
        dos::write_all(STDOUT_FILENO, usage_text, std::strlen(usage_text));
        return 1;
    }
    line.input_mode = seen.binary_screens ? InputMode::binary_screens : InputMode::ansi_text;
    line.scan_order = seen.vertical ? vertical_scan : horizontal_scan;
    line.line_feed_as_cr_lf = seen.unix_line_ends != nullptr;
    line.input_path = positional[0];
    line.output_base = positional[1];
    return 0;
}

} // namespace veldran
