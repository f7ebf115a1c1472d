#include "packet_log/morbit_program.h"

#include "packet_log/log_failures.h"
#include "packet_log/morbit_options.h"
#include "packet_log/morbit_texts.h"
#include "packet_log/packet_reader.h"

#include "dos_runtime/fd_io.h"
#include "dos_runtime/standard_options.h"

#include <cstring>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

namespace packet_log {

namespace {
constexpr int status_usage = 1;
constexpr int status_log_failed = 3;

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
        say(help_text);
        return 0;
    }
    const std::optional<MorbitOptions> options = parse_morbit_options(argc, argv);
    if (!options) {
        say(usage_text);
        return status_usage;
    }
    LogFailures failures(STDERR_FILENO);
    return convert_packet(STDIN_FILENO, options->prefix, failures, options->conversion) ? 0 : status_log_failed;
}

} // namespace packet_log
