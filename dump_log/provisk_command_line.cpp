/*
 * Splits the arguments into options and one name, then decides whether that name is a request such
 * as --help or names the log.
 */
#include "dump_log/provisk_command_line.h"

#include "dos_runtime/option_words.h"

namespace dump_log {

ProviskCommandLine parse_provisk_command_line(int argc, char** argv)
{
    ProviskCommandLine command_line;
    // -h, --help and --version stand where the name would; after "--" they are names.
    const dos::CommandWords words =
        dos::take_option_words(argc, argv, {{"--utf8", &command_line.utf8}}, {"--help", "--version"});
    command_line.wrong_word_line = dos::wrong_words_line(words);
    if (words.name == nullptr)
        return command_line;
    // Rebuilt as a two-word command line, so that --utf8 beside the name does not hide a --help.
    char* alone[] = {argv[0], words.name, nullptr};
    if (!words.name_after_end)
        command_line.standard = dos::standard_option(2, alone);
    // Still none when the name followed "--", so "-- --help" gives a log named --help.
    if (command_line.standard == dos::StandardOption::none)
        command_line.log_name = words.name;
    return command_line;
}

} // namespace dump_log
