/*
 * Turns argv into a CommandLine in one pass over the arguments, followed by checks on how they
 * combine. Names are gathered in order, and take_option() notes each option in an OptionSeen.
 * Invalid arguments are reported and counted as they are found, so one run names them all. The
 * caller's CommandLine is filled in only after every check has passed, and stays as it was on
 * failure. Here -h, --help and --version count as invalid, so a caller must deal with them before
 * parsing.
 */
#include "screen_converter/command_line.h"

#include "dos_runtime/fd_io.h"
#include "dos_runtime/option_words.h"

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace veldran {

// Of the options that take_option() accepts, this names only -V, -B and -T; the others are
// described in help_text.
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

// The option rules are restated here by hand, so a change in take_option() or in the checks of
// parse_command_line() needs a matching change in this text.
const char help_text[] =
    "Usage: veldran -B [-P] [-V] [--utf8|--png] [--ice] INPUT OUTBASE\n"
    "       veldran -T [-P] [-U] [-V] [--utf8|--png] [--ice] [--art] INPUT OUTBASE\n"
    "Turns 80x25 text screens into compact ANSI files OUTBASE.001, OUTBASE.002, ...\n"
    "\n"
    "Options (the letters in upper or lower case; all before or after the names):\n"
    "  -B         INPUT holds raw 4000-byte screen images, one output file each\n"
    "  -T         INPUT is ANSI text; OUTBASE.001 gets the screen it leaves\n"
    "  -P         with -T: keep the rows that scroll off the top too, and write\n"
    "             the whole picture as pages of 23 rows, OUTBASE.001, .002, ...;\n"
    "             with -B: INPUT is one image of 80 columns and any height, paged\n"
    "             the same way\n"
    "  -U         with -T: play each line feed as carriage return and line feed\n"
    "  -V         visit the cells column by column instead of row by row\n"
    "  --utf8     write each output as UTF-8 text with colours, for cat or less -R\n"
    "  --png      write each output as a PNG picture of its 23 rows (8x16 pixels\n"
    "             a cell, the VGA font and colours); with OUTBASE - one picture of\n"
    "             the rows of every output on standard output\n"
    "  --ice      the attribute's top bit is a bright background, not blink (UTF-8\n"
    "             text, PNG pictures and the picture on a terminal; set by a SAUCE\n"
    "             record too)\n"
    "  --art      with -T: play the text as art viewers of today do (sequences\n"
    "             the DOS console did not know are dropped, not drawn; 256-colour\n"
    "             and 24-bit colours to the nearest of the 16; ESC[?33h for iCE)\n"
    "  -h, --help show this help\n"
    "  --version  show the version\n"
    "OUTBASE - writes the outputs to standard output, one after another.\n"
    "\n"
    "Examples:\n"
    "  veldran -B screens.bin out/screen    out/screen.001, out/screen.002, ...\n"
    "  veldran -T art.ans art               art.001 redraws what art.ans leaves\n"
    "  veldran -T -U unix-art.ans art       the same for a file with Unix line ends\n"
    "  veldran -T -P tall.ans tall          tall.001, tall.002, ...: all of it\n"
    "  veldran -T -P --utf8 tall.ans - | less -R     all of it in a terminal\n"
    "\n"
    "Exit status:\n"
    "  0          success\n"
    "  1          wrong command line (the original usage text is printed), or\n"
    "             --png with OUTBASE - and a terminal on standard output\n"
    "  3          an output file is the input file (it is left as it was)\n"
    "  11         the -B input is not whole 4000-byte screens (a SAUCE tail aside;\n"
    "             with -P not whole 160-byte rows, or not 80 columns wide)\n"
    "  21         OUTBASE, or an output file name, is a folder\n"
    "  other      the system's error number of the failed open, read or write\n"
    "\n"
    "Manual: man veldran (from the source tree: man -l screen_converter/veldran.1)\n";

// The banner in usage_text carries the same number, so the two have to change together.
const char version_line[] = "VELDRAN 1.01\n";

namespace {

// parse_command_line() wants exactly this many names, and its array initialiser and final
// assignments are written for two.
constexpr int positional_arguments = 2;

// The pointers belong to options that may prove invalid only after the whole command line is
// known. They keep the argument itself, so that a report quotes it as typed ('-u' stays '-u'), and
// null means not given.
struct OptionSeen {
    bool binary_screens = false;
    bool ansi_text = false;
    bool vertical = false;
    const char* unix_line_ends = nullptr; // the -U argument as given
    const char* pages = nullptr;          // the -P argument as given
    const char* art = nullptr;            // the --art argument as given
    bool utf8_text = false;
    bool ice_colours = false;
    const char* png_pictures = nullptr; // the --png argument
};

constexpr char standard_output_base[] = "-";

// An option is exactly '-' and one letter, in either case, or one of the two words.
bool take_option(const char* argument, OptionSeen& seen)
{
    // The words must match whole and in lower case, unlike the letters: --ICE falls through to the
    // length test below and is refused.
    if (std::strcmp(argument, "--utf8") == 0) {
        seen.utf8_text = true;
        return true;
    }
    if (std::strcmp(argument, "--ice") == 0) {
        seen.ice_colours = true;
        return true;
    }
    if (std::strcmp(argument, "--art") == 0) {
        seen.art = argument;
        return true;
    }
    if (std::strcmp(argument, "--png") == 0) {
        seen.png_pictures = argument;
        return true;
    }
    // The caller has already seen the '-' in argument[0]. A lone "-" stops at the first test,
    // before argument[2] is read, and joined letters such as -BV are refused by the second.
    if (argument[1] == '\0' || argument[2] != '\0')
        return false;
    switch (argument[1]) {
    case 'V': case 'v': seen.vertical = true; return true;
    case 'B': case 'b': seen.binary_screens = true; return true;
    case 'T': case 't': seen.ansi_text = true; return true;
    case 'U': case 'u': seen.unix_line_ends = argument; return true;
    case 'P': case 'p': seen.pages = argument; return true;
    default: return false;
    }
}

void report_invalid(const char* argument)
{
    const std::string message = "Invalid argument: '" + std::string(argument) + "'\n";
    dos::write_all(STDERR_FILENO, message.data(), message.size());
}

// With no argument invalid, what else was wrong: a line for the names, a line for the
// choice of input.
void report_wrong_counts(const OptionSeen& seen, const std::vector<const char*>& names)
{
    std::string lines;
    // Only too few names can show up here, because a third name is an invalid argument and then
    // this report is not made. A run with just one name and no option gets both this line and the
    // one about -B and -T.
    if (names.size() != positional_arguments)
        lines = dos::name_count_line(names, positional_arguments);
    if (!seen.binary_screens && !seen.ansi_text)
        lines += "Neither -B nor -T given; one of them is needed\n";
    else if (seen.binary_screens && seen.ansi_text)
        lines += "Both -B and -T given; only one of them is allowed\n";
    dos::write_all(STDERR_FILENO, lines.data(), lines.size());
}

} // namespace

bool CommandLine::outputs_to_standard_output() const
{
    // output_base is null until a command line has been accepted, and strcmp must not be given
    // null.
    return output_base != nullptr && std::strcmp(output_base, standard_output_base) == 0;
}

int parse_command_line(int argc, char** argv, CommandLine& line)
{
    const char* positional[positional_arguments] = {nullptr, nullptr};
    int positional_count = 0;
    int error_count = 0;
    OptionSeen seen;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        bool valid;
        // A lone "-" is an output base (standard output), never an input path.
        const bool standard_output = std::strcmp(argument, standard_output_base) == 0;
        // An empty argument counts as a name, since it does not begin with '-'. In "-T in.ans -"
        // the dash comes after one name and becomes the output base; in "-T - out" it comes first,
        // goes to take_option() and is refused.
        if (argument[0] != '-' || (standard_output && positional_count == 1)) {
            // Further names are reported instead of stored, which keeps the index inside the
            // array.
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
    // -U and --art only mean something to ANSI text, and -P to either input; beside
    // -B, or with neither, they are invalid, as any unknown option is.
    const bool pages_without_a_mode = seen.pages && !seen.ansi_text && !seen.binary_screens;
    // This has to wait until the loop is done, because -U may stand before the -T that makes it
    // valid. Null entries are skipped: with "-B -P" the last one is null and nothing is reported,
    // while "-P" alone is reported here.
    for (const char* text_only :
         {seen.unix_line_ends, seen.art, pages_without_a_mode ? seen.pages : nullptr}) {
        if (text_only && !seen.ansi_text) {
            report_invalid(text_only);
            ++error_count;
        }
    }
    // An output is text or a picture, not both.
    if (seen.png_pictures && seen.utf8_text) {
        // Whichever of the two came first, the one named as invalid is --png.
        report_invalid(seen.png_pictures);
        ++error_count;
    }
    // The two flags are equal both when neither input mode was chosen and when both were, so one
    // comparison catches either mistake.
    if (seen.binary_screens == seen.ansi_text || positional_count != positional_arguments ||
        error_count != 0) {
        // Once an argument has been named as invalid, the lines about counts are left out: "-B -X
        // a b" reports only '-X'.
        if (error_count == 0)
            report_wrong_counts(seen, {positional, positional + positional_count});
        dos::write_all(STDOUT_FILENO, usage_text, std::strlen(usage_text));
        return 1;
    }
    // Exactly one mode is set from here on, so testing one flag is enough. Every field is
    // assigned, so nothing remains from an earlier use of the object.
    line.input_mode = seen.binary_screens ? InputMode::binary_screens : InputMode::ansi_text;
    line.scan_order = seen.vertical ? vertical_scan : horizontal_scan;
    line.line_feed_as_cr_lf = seen.unix_line_ends != nullptr;
    line.pages = seen.pages != nullptr;
    line.utf8_text = seen.utf8_text;
    line.ice_colours = seen.ice_colours;
    line.art = seen.art != nullptr;
    line.png_pictures = seen.png_pictures != nullptr;
    // Both paths point into argv and are not copied, so the argument strings must outlive the
    // CommandLine.
    line.input_path = positional[0];
    line.output_base = positional[1];
    return 0;
}

} // namespace veldran
