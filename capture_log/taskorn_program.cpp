#include "capture_log/taskorn_program.h"

#include "capture_log/capture_scanner.h"
#include "capture_log/capture_state.h"
#include "dos_runtime/fd_io.h"
#include "dos_runtime/standard_options.h"
#include "dos_runtime/text_input_end.h"

#include <cstring>
#include <unistd.h>

namespace capture_log {

const char taskorn_banner[] =
    "\n"
    "TASKORN 1.01  (c) 2026 the BBS log suite developers\n"
    "Message captures appended to conference logs; free software.\n";

// Printed one after another, exactly as they stand.
const char* const taskorn_usage_pieces[4] = {
    "\nPKUNZIP -c filespec1 *.CAP | TASKORN filespec2\n\n"
    "   archive       is the name of the compressed log file\n"
    "   filespec1     is a file specification for the archive(e.g. 'REMOTE.ZIP')\n",
    "   filespec2     is a file specification for the log file(e.g. 'REMOTE')\n",
    "                 to which '00.LOG' and '01.LOG' and such are appended to\n",
    "                 form the final log filespecs.\n",
};

const char taskorn_version_line[] = "TASKORN 1.01\n";

namespace {

void print(const char* text)
{
    dos::write_all(STDOUT_FILENO, text, std::strlen(text));
}

// Captures may be typed in, so a terminal on standard input is read like any input.
constexpr char terminal_hint[] =
    "TASKORN reads capture text from the terminal until Ctrl-D (or: taskorn PREFIX < CAPS.ZIP)\n";

void print_usage()
{
    for (const char* piece : taskorn_usage_pieces)
        print(piece);
}

} // namespace

int run_taskorn(int argc, char** argv)
{
    const dos::StandardOption option = dos::standard_option(argc, argv);
    if (option == dos::StandardOption::version) {
        print(taskorn_version_line);
        return status_done;
    }
    print(taskorn_banner);
    if (option == dos::StandardOption::help) {
        print_usage();
        return status_done;
    }
    if (argc != 2) {
        print_usage();
        return status_usage;
    }

    if (isatty(STDIN_FILENO))
        dos::write_all(STDERR_FILENO, terminal_hint, sizeof terminal_hint - 1);
    CaptureState state(argv[1]);
    TextInputLines input(STDIN_FILENO);
    scan_capture(input, state);
    const bool read_failed = dos::report_text_input_end(input.text_input(), STDERR_FILENO);
    return state.failure_reported || read_failed ? status_log_failure : status_done;
}

} // namespace capture_log
