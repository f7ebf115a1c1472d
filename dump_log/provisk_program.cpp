/*
 * Turns a parsed command line into one conversion of standard input onto the end of a log, and
 * gives back the exit status. The version, help and usage answers return before the log is opened,
 * so those runs leave the disk alone. After that the order is fixed: open the log, convert, then
 * report what was refused, how the input ended and a stop signal. Messages go to standard error;
 * the banner and texts asked for go to standard output.
 */
#include "dump_log/provisk_program.h"

#include "dos_runtime/dos_text_log.h"
#include "dos_runtime/error_text.h"
#include "dos_runtime/log_messages.h"
#include "dos_runtime/stop_signals.h"
#include "dos_runtime/fd_io.h"
#include "dos_runtime/text_input_end.h"
#include "dos_runtime/text_line_input.h"
#include "dump_log/dump_converter.h"
#include "dump_log/provisk_command_line.h"

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace dump_log {

// The tests compare standard output with their own copy of this text, so both must change
// together.
const char provisk_banner[] =
    "\n"
    "PROVISK 1.01  (c) 2026 the BBS log suite developers\n"
    "Message text dumps appended to one log; free software.\n";

const char provisk_usage_text[] =
    "\n"
    "PKUNZIP -c filespec1 *.TXT | PROVISK filespec2\n"
    "\n"
    "   archive       is the name of the compressed log file\n"
    "   filespec1     is a file specification for the archive(e.g. 'REMOTE.ZIP')\n"
    "   filespec2     is a file specification for the log file(e.g. 'REMOTE.LOG')\n";

// A test holds each line to 79 characters and looks for the usage line straight after the banner.
const char provisk_help_text[] =
    "\n"
    "Usage: provisk [--utf8] LOGFILE < DUMPS\n"
    "\n"
    "Appends the message text dumps (*.TXT) read on standard input, from the first\n"
    "line beginning \"Msg #:\" on and cleaned, to the DOS text log LOGFILE, and ends\n"
    "the block with a \"[---]\" line. An archive on standard input (zip, 7z, rar,\n"
    "lha, tar, tar.gz, tar.bz2, tar.xz) is read member by member.\n"
    "\n"
    "Options (before or after LOGFILE):\n"
    "  --utf8        write the log as UTF-8 with LF line ends instead of code page\n"
    "                437 with CR LF; the text is the same\n"
    "  --            the end of the options: a LOGFILE may then begin with --\n"
    "  -h, --help    print this help and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Examples:\n"
    "  provisk ALL.LOG < DUMPS.ZIP               every dump in a zip archive\n"
    "  cat *.TXT | provisk ALL.LOG               dumps already unpacked\n"
    "  provisk --utf8 all.log < DUMPS.ZIP        a log to read with less or grep\n"
    "\n"
    "Exit status:\n"
    "  0  done, also when no \"Msg #:\" line came\n"
    "  1  wrong command line, also a mistyped option (the usage text is printed)\n"
    "  2  the log cannot be opened or created\n"
    "  3  a write to the log failed, standard input could not be read, or the log\n"
    "     is the file on standard input (what was converted is kept)\n"
    "\n"
    "Manual: man provisk (in the source tree: man -l dump_log/provisk.1)\n";

const char provisk_version_line[] = "PROVISK 1.01\n";

namespace {

void print(int fd, const std::string& text)
{
    dos::write_all(fd, text.data(), text.size());
}

// Dumps may be typed in, so a terminal on standard input is read like any input.
constexpr char terminal_hint[] =
    "PROVISK reads dump text from the terminal until Ctrl-D (or: provisk LOG < DUMPS.ZIP)\n";

// An empty message writes nothing, so callers need not test for one.
void report(const std::string& message)
{
    print(STDERR_FILENO, message);
}

} // namespace

int run_provisk(int argc, char** argv)
{
    const ProviskCommandLine command_line = parse_provisk_command_line(argc, argv);
    // Tested before the banner is printed, so the version line comes out alone.
    if (command_line.standard == dos::StandardOption::version) {
        print(STDOUT_FILENO, provisk_version_line);
        return status_done;
    }
    print(STDOUT_FILENO, provisk_banner);
    // Help goes before the check for a name: "--utf8 -h" names no log and still ends with 0, not
    // 1.
    if (command_line.standard == dos::StandardOption::help) {
        print(STDOUT_FILENO, provisk_help_text);
        return status_done;
    }
    // Two names, or "--utf8" alone, end here with status 1 and an existing log unchanged.
    if (command_line.log_name == nullptr) {
        print(STDERR_FILENO, command_line.wrong_word_line);
        print(STDOUT_FILENO, provisk_usage_text);
        return status_usage;
    }

    // On the heap: its two buffers are too large for a small stack.
    const auto log_holder = std::make_unique<dos::DosTextLog>();
    dos::DosTextLog& log = *log_holder;
    // Its one file: after a refused write, the lines it did not take are counted.
    dos::RefusedLogs refused;
    // Set before any write, so that no refused line goes uncounted.
    log.set_refusals(&refused);
    if (int error = log.open_append(command_line.log_name); error != 0) {
        // The input as the log is named, since the name is what is wrong; it ends the
        // run like a failed write, with nothing read.
        if (error == dos::error_log_is_input) {
            report(dos::log_open_failure_message(command_line.log_name, error));
            return status_log_write_failed;
        }
        report(dos::unnamed_log_open_failure_message(error));
        return status_log_not_opened;
    }
    log.set_utf8(command_line.utf8);
    dos::stop_signals::catch_them();
    // Piped and file input get no hint, which keeps standard error empty on a clean run.
    if (isatty(STDIN_FILENO))
        report(terminal_hint);
    dos::TextLineInput input(STDIN_FILENO);
    // The callback can run more than once: on a full device a long dump reports the failed copy,
    // then the failed separator.
    const DumpRun run = convert_dump(input, log, [](int error_number) {
        report(dos::log_write_failure_message(error_number));
    });
    // With "Msg #: 1" and "hello" on a full device this counts 3 lines, the separator being the
    // third.
    report(refused.report("line"));
    // Kept in a variable because the || below would skip the call, and its message, after a failed
    // write.
    const bool read_failed = dos::report_text_input_end(input, STDERR_FILENO);
    // Zero means no stop came. A cut line matters only after a header, as earlier text is not
    // copied.
    if (const int stop = dos::stop_signals::settle())
        report(dos::stopped_run_message(stop, run.lines_kept(refused.taken_then_lost()), dos::lines_in_the_log,
                                        run.header_found && input.stop_cut_a_line()));
    dos::stop_signals::end_run_if_requested(); // the log is closed, "[---]" written
    // Input without a header is no failure and gives 0.
    return run.write_failed || read_failed ? status_log_write_failed : status_done;
}

} // namespace dump_log
