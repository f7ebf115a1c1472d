#include "dump_log/provisk_program.h"

#include "dos_runtime/dos_text_log.h"
#include "dos_runtime/log_messages.h"
#include "dos_runtime/standard_options.h"
#include "dos_runtime/fd_io.h"
#include "dos_runtime/text_input_end.h"
#include "dos_runtime/text_line_input.h"
#include "dump_log/dump_converter.h"

#include <cstring>
#include <string>
#include <unistd.h>

namespace dump_log {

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

const char provisk_version_line[] = "PROVISK 1.01\n";

namespace {

void print(int fd, const std::string& text)
{
    dos::write_all(fd, text.data(), text.size());
}

// Dumps may be typed in, so a terminal on standard input is read like any input.
constexpr char terminal_hint[] =
    "PROVISK reads dump text from the terminal until Ctrl-D (or: provisk LOG < DUMPS.ZIP)\n";

void report(const std::string& message)
{
    print(STDERR_FILENO, message);
}

} // namespace

int run_provisk(int argc, char** argv)
{
    const dos::StandardOption option = dos::standard_option(argc, argv);
    if (option == dos::StandardOption::version) {
        print(STDOUT_FILENO, provisk_version_line);
        return status_done;
    }
    print(STDOUT_FILENO, provisk_banner);
    if (option == dos::StandardOption::help) {
        print(STDOUT_FILENO, provisk_usage_text);
        return status_done;
    }
    if (argc != 2) {
        print(STDOUT_FILENO, provisk_usage_text);
        return status_usage;
    }

    dos::DosTextLog log;
    if (int error = log.open_append(argv[1]); error != 0) {
        report(dos::unnamed_log_open_failure_message(error));
        return status_log_not_opened;
    }
    if (isatty(STDIN_FILENO))
        report(terminal_hint);
    dos::TextLineInput input(STDIN_FILENO);
    const DumpRun run = convert_dump(input, log, [](int error_number) {
        report(dos::log_write_failure_message(error_number));
    });
    const bool read_failed = dos::report_text_input_end(input, STDERR_FILENO);
    return run.write_failed || read_failed ? status_log_write_failed : status_done;
}

} // namespace dump_log
