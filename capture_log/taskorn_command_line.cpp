/*
 * Sorts the argument words into option flags, written straight into the result, and the one name
 * that becomes the prefix.
 */
#include "capture_log/taskorn_command_line.h"

#include "dos_runtime/option_words.h"

namespace capture_log {

std::optional<TaskornCommandLine> parse_taskorn_command_line(int argc, char** argv, std::string& wrong_word_line)
{
    TaskornCommandLine command_line;
    const dos::CommandWords words = dos::take_option_words(argc, argv, {
        {"--all-conferences", &command_line.options.all_conferences},
        {"--utf8", &command_line.options.utf8},
    });
    // Filled before the check below, so a caller that gets nothing back still has the reason to
    // print.
    wrong_word_line = dos::wrong_words_line(words);
    if (words.name == nullptr)
        return std::nullopt;
    command_line.prefix = words.name;
    return command_line;
}

} // namespace capture_log
