/*
 * Takes a run from the command line to the exit status: version and help requests return before
 * the words are parsed, and a failed parse ends with the usage text. Only a valid command line
 * reaches the conversion, whose status becomes the program's.
 */
#include "packet_log/morbit_program.h"

#include "packet_log/morbit_options.h"
#include "packet_log/morbit_texts.h"
#include "packet_log/packet_on_standard_input.h"

#include "dos_runtime/fd_io.h"
#include "dos_runtime/standard_options.h"
#include "dos_runtime/stop_signals.h"

#include <cstring>
#include <optional>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace packet_log {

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
    // Tested ahead of the banner, so the version line is printed alone.
    if (option == dos::StandardOption::version) {
        say(version_line);
        return 0;
    }
    say(banner);
    if (option == dos::StandardOption::help) {
        say(help_text);
        return 0;
    }
    std::string wrong_word_line;
    const std::optional<MorbitOptions> options = parse_morbit_options(argc, argv, wrong_word_line);
    if (!options) {
        // Zero bytes when no mistyped option was found, as with a missing name.
        dos::write_all(STDERR_FILENO, wrong_word_line.data(), wrong_word_line.size());
        say(usage_text);
        return status_usage;
    }
    // Comes after every early return, just before the logs can be touched.
    dos::stop_signals::catch_them();
    const int status = convert_packet_on(STDIN_FILENO, options->prefix, options->conversion);
    dos::stop_signals::end_run_if_requested(); // the logs are closed: every whole message is in
    return status;
}

} // namespace packet_log
