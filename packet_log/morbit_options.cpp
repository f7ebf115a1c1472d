/*
 * Turns the command line into MorbitOptions: the shared option parser sets the conversion flags
 * through pointers, and the name it finds becomes the prefix.
 */
#include "packet_log/morbit_options.h"

#include "dos_runtime/option_words.h"

namespace packet_log {

std::optional<MorbitOptions> parse_morbit_options(int argc, char** argv, std::string& wrong_word_line)
{
    MorbitOptions options;
    const dos::CommandWords words = dos::take_option_words(argc, argv, {
        {"--all-conferences", &options.conversion.all_conferences},
        {"--utf8", &options.conversion.utf8},
        {"--mbox", &options.conversion.mbox},
        {"--list", &options.conversion.list},
    });
    // Filled before the early return, so a caller that gets nothing still has the line to print.
    wrong_word_line = dos::wrong_words_line(words);
    if (words.name == nullptr)
        return std::nullopt;
    options.prefix = words.name;
    return options;
}

} // namespace packet_log
