/*
 * Runs the program from its arguments to its exit status. Version and help requests are answered
 * first; then the command line is parsed, and standard input is scanned into a capture state that
 * routes messages to the logs and keeps the counts. The reports after the scan read those counts,
 * so they have to follow it. Fixed texts go to standard output, while the terminal hint and the
 * reports about the run go to standard error.
 */
#include "capture_log/taskorn_program.h"

#include "capture_log/capture_scanner.h"
#include "capture_log/capture_state.h"
#include "capture_log/taskorn_command_line.h"
#include "dos_runtime/fd_io.h"
#include "dos_runtime/log_messages.h"
#include "dos_runtime/standard_options.h"
#include "dos_runtime/stop_signals.h"
#include "dos_runtime/text_input_end.h"

#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

namespace capture_log {

namespace {

// The tests compare standard output with this text byte for byte and hold their own copies, so a
// change here has to be made there too.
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

// The tests hold each line to 79 characters and look for several of these passages word for word.
const char taskorn_help[] =
    "\n"
    "Usage: taskorn [--all-conferences] [--utf8] PREFIX < CAPTURES\n"
    "\n"
    "Appends each message of the BBS capture text (*.CAP) read on standard input,\n"
    "from its \"Date: \" line to the next \"<<<>>>\" line, to the DOS text log of its\n"
    "conference (named by the \"Scanning \" line before it): PREFIXnn.log.\n"
    "\n"
    "Options:\n"
    "  --all-conferences  every conference up to 65535 its own log (R4001.log)\n"
    "  --utf8             write the logs in UTF-8 with LF line ends\n"
    "  --                 the end of the options: a PREFIX may then begin with --\n"
    "  -h, --help         print this help and exit\n"
    "  --version          print the version and exit\n"
    "\n"
    "Examples:\n"
    "  taskorn LOGS/R < CAPS.ZIP\n"
    "  cat *.CAP | taskorn LOGS/R\n"
    "  taskorn --all-conferences --utf8 LOGS/R < CAPS.ZIP\n"
    "\n"
    "Exit status:\n"
    "  0  done, also when no \"Scanning \" line came\n"
    "  1  wrong command line, also a mistyped option (the usage text is printed)\n"
    "  3  a log could not be opened or written, or standard input could not be read\n"
    "\n"
    "Manual: man taskorn (in the source tree: man -l capture_log/taskorn.1)\n";

// Has no line end of its own, as the count comes last; in the three-digit note the hint that
// follows the count brings it.
const char taskorn_dropped_conferences_note[] = "Messages dropped, their conference above 65535: ";
const char taskorn_dropped_three_digit_note[] = "Messages of conferences above 99, dropped: ";
const char taskorn_dropped_three_digit_hint[] = " (--all-conferences gives each conference its own log)\n";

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
    // Looked for before the command line is parsed, so a request for help or the version needs no
    // prefix.
    const dos::StandardOption option = dos::standard_option(argc, argv);
    if (option == dos::StandardOption::version) {
        print(taskorn_version_line);
        return status_done;
    }
    // Comes after the version branch, which therefore prints its single line alone; help and usage
    // both follow the banner.
    print(taskorn_banner);
    if (option == dos::StandardOption::help) {
        print(taskorn_help);
        return status_done;
    }
    std::string wrong_word_line;
    const std::optional<TaskornCommandLine> command_line = parse_taskorn_command_line(argc, argv, wrong_word_line);
    if (!command_line) {
        // The reason and the usage text go to different streams: for the words R S, standard error
        // gets "2 names given (R, S); one is needed" and standard output the usage.
        dos::write_all(STDERR_FILENO, wrong_word_line.data(), wrong_word_line.size());
        print_usage();
        return status_usage;
    }

    if (isatty(STDIN_FILENO))
        dos::write_all(STDERR_FILENO, terminal_hint, sizeof terminal_hint - 1);
    // Done before the scan, so that a stop arriving while messages are being written can be
    // settled and reported below.
    dos::stop_signals::catch_them();
    CaptureState state(command_line->prefix, STDERR_FILENO, command_line->options);
    dos::TextLineInput input(STDIN_FILENO);
    scan_capture(input, state);
    // The messages of conferences that have no log are dropped, by rule, and counted:
    // above 99 the option that keeps them is named.
    if (state.messages_above_largest_conference > 0) {
        const std::string count = std::to_string(state.messages_above_largest_conference);
        // With 3 messages dropped, the option gives "Messages dropped, their conference above
        // 65535: 3"; without it the limit is 99 and the hint names the option.
        const std::string note = state.options.all_conferences
                                     ? taskorn_dropped_conferences_note + count + "\n"
                                     : taskorn_dropped_three_digit_note + count + taskorn_dropped_three_digit_hint;
        dos::write_all(STDERR_FILENO, note.data(), note.size());
    }
    const bool read_failed = dos::report_text_input_end(input, STDERR_FILENO);
    if (const int stop = dos::stop_signals::settle()) {
        // Messages that a log took and then lost to a refused write are subtracted: 5 logged with
        // 2 lost are told as 3.
        const std::string line = dos::stopped_run_message(stop, state.messages_logged - state.logs.refused_logs().taken_then_lost(),
                                                          dos::messages_in_the_logs,
                                                          state.message_cut_by_stop);
        dos::write_all(STDERR_FILENO, line.data(), line.size());
    }
    dos::stop_signals::end_run_if_requested(); // the logs are closed: every whole message is in
    // Either failure alone gives status 3. Dropped messages play no part: a run that only dropped
    // some still returns 0.
    return state.failure_reported || read_failed ? status_log_failure : status_done;
}

} // namespace capture_log
