#include "packet_log/morbit_program.h"

#include "packet_log/packet_on_standard_input.h"

#include "dos_runtime/fd_io.h"
#include "dos_runtime/standard_options.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace packet_log {

const char banner[] =
    "\n"
    "MORBIT 1.01  QWK packet to conference log converter, by the BBS log suite developers.\n"
    "Free to use, copy and share; it appends and never truncates.\n";

const char usage_text[] =
    "\nPKUNZIP -c filespec1 MESSAGES.DAT| MORBIT filespec2\n\n"
    "   archive       is the name of the compressed log file\n"
    "   filespec1     is a file specification for the archive(e.g. 'REMOTE.QWK')\n"
    "   filespec2     is a file specification for the log file(e.g. 'REMOTE')\n"
    "                 to which '00.LOG' and '01.LOG' and such are appended to\n"
    "                 form the final log filespecs.\n";

namespace {
constexpr int status_usage = 1;

void say(const char* text)
{
    dos::write_all(STDOUT_FILENO, text, std::strlen(text)); // nothing to do if stdout refuses
}
} // namespace

int run_morbit(int argc, char** argv)
{
    const dos::StandardOption option = dos::standard_option(argc, argv);
    if (option == dos::StandardOption::version) {
        say(version_line);
        return 0;
    }
    say(banner);
    if (option == dos::StandardOption::help) {
        say(usage_text);
        return 0;
    }
    if (argc != 2) {
        say(usage_text);
        return status_usage;
    }
    return convert_packet_on(STDIN_FILENO, argv[1]);
}

} // namespace packet_log
