/*
 * Turns a command line into at most one trim and an exit status. run_glimner answers the help and
 * version options first, then insists on exactly one file name, and only then hands it to
 * trim_file. The returned TrimOutcome decides the rest: success prints nothing, while a failure is
 * worded by failure_message for standard error.
 */
#include "tail_trim/glimner_program.h"

#include "dos_runtime/standard_options.h"
#include "dos_runtime/error_text.h"
#include "dos_runtime/fd_io.h"
#include "dos_runtime/option_words.h"

#include <cstring>
#include <unistd.h>

namespace tail_trim {

const char glimner_usage_text[] =
    "\n"
    "GLIMNER filespec\n"
    "\n"
    "   filespec      is the name of the file from which characters following the\n"
    "                 last newline(line feed) character are to be removed.\n";

const char glimner_help_text[] =
    "Usage: glimner FILE\n"
    "\n"
    "Cuts FILE back, in place, to just after the last line feed among its last 256\n"
    "bytes, or to the start of those bytes when they hold none.\n"
    "\n"
    "Options:\n"
    "  -h, --help    print this help and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Examples:\n"
    "  glimner SESSION.CAP    drop the unfinished line at the end of a capture\n"
    "  glimner ./--help       a file whose name looks like an option\n"
    "\n"
    "Exit status:\n"
    "  0      trimmed, or it already ended with a line feed\n"
    "  1      wrong command line (the usage text is printed)\n"
    "  errno  the failed operation's error number (2 missing, 13 denied,\n"
    "         21 a directory, 22 not a regular file, 1 shortening forbidden)\n"
    "\n"
    "Manual: man glimner (in the source tree: man -l tail_trim/glimner.1)\n";

const char glimner_version_line[] = "GLIMNER 1.01\n";

namespace {

// failure_message finds its row by step, so a new TrimStep without a row here would be reported
// with an empty message.
struct StepMessage {
    TrimStep step;
    const char* before_name; // the message is: before_name, the file name as typed,
    const char* after_name;  // after_name, the system's text for the error (which ends
};                           // with its own line feed), and one more line feed

// The reading and writing messages start with a line feed, so a blank line comes first.
constexpr StepMessage step_messages[] = {
    {TrimStep::opening, "Error opening '", "' for input: "},
    {TrimStep::reading, "\nError reading '", "': "},
    {TrimStep::writing, "\nError writing '", "': "},
};

void print(int fd, const std::string& text)
{
    dos::write_all(fd, text.data(), text.size());
}

} // namespace

// Both kinds of reason end in a line feed, so the one added last leaves a blank line. A
// missing.txt that fails with error 2 gives "Error opening 'missing.txt' for input: No such file
// or directory" and two line feeds.
std::string failure_message(const TrimOutcome& outcome, const char* file_name)
{
    // "Invalid argument" would not tell a user that the file is what is wrong.
    const std::string reason = outcome.not_regular != nullptr
                                   ? "Not a regular file (" + std::string(outcome.not_regular) + ")\n"
                                   : dos::system_error_text(outcome.error_number);
    for (const StepMessage& m : step_messages) {
        if (m.step == outcome.failed_step)
            return m.before_name + std::string(file_name) + m.after_name + reason + '\n';
    }
    return {};
}

int run_glimner(int argc, char** argv)
{
    // Checked before the count, so a lone --help is not taken for a file name.
    const dos::StandardOption option = dos::standard_option(argc, argv);
    if (option == dos::StandardOption::help) {
        print(STDOUT_FILENO, glimner_help_text);
        return 0;
    }
    if (option == dos::StandardOption::version) {
        print(STDOUT_FILENO, glimner_version_line);
        return 0;
    }
    // Nothing has been opened yet, so a surplus name leaves all the named files untouched.
    if (argc != 2) {
        print(STDERR_FILENO, dos::name_count_line({argv + 1, argv + argc}, 1));
        print(STDOUT_FILENO, glimner_usage_text);
        return 1;
    }
    const TrimOutcome outcome = trim_file(argv[1]);
    if (outcome.failed_step == TrimStep::none)
        return 0;
    print(STDERR_FILENO, failure_message(outcome, argv[1]));
    // The errno value itself, such as 13 for a denied file; EPERM is 1, the same status as a wrong
    // command line.
    return outcome.error_number;
}

} // namespace tail_trim
