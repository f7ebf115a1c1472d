/*
 * Sorts the words of a command line into options, whose flags it sets, and names, of which exactly
 * one is wanted. Each word is tried as a known option, then as a mistyped one, and is a name when
 * neither fits; a bare "--" ends the trying for the words after it. Two names, or one wrong word,
 * leave the caller no name.
 */
#include "dos_runtime/option_words.h"

namespace dos {

namespace {
constexpr std::string_view end_of_options = "--";

bool looks_like_an_option(std::string_view word)
{
    // substr stops at the word's end, so "" and "-" are simply no options.
    return word.substr(0, 2) == end_of_options;
}

bool set_flag_of(std::string_view word, std::initializer_list<OptionWord> words)
{
    bool is_option = false;
    for (const OptionWord& option : words) {
        // The search goes on after a match, so a word listed twice sets both flags.
        if (option.word == word) {
            *option.flag = true;
            is_option = true;
        }
    }
    return is_option;
}

bool among(std::string_view word, std::initializer_list<std::string_view> list)
{
    for (std::string_view w : list)
        if (w == word)
            return true;
    return false;
}
} // namespace

CommandWords take_option_words(int argc, char** argv, std::initializer_list<OptionWord> words,
                               std::initializer_list<std::string_view> allowed)
{
    CommandWords found;
    char* name = nullptr;
    int names = 0;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (!options_ended) {
            if (word == end_of_options) {
                options_ended = true;
                continue;
            }
            if (set_flag_of(word, words))
                continue;
            if (looks_like_an_option(word) && !among(word, allowed)) {
                if (found.wrong == nullptr)
                    found.wrong = argv[i];
                continue;
            }
        }
        name = argv[i];
        found.name_after_end = options_ended;
        ++names;
    }
    // For "a -- b" names is 2, so found.name stays null.
    if (names == 1 && found.wrong == nullptr)
        found.name = name;
    return found;
}

std::string wrong_option_line(const char* word)
{
    const std::string_view w = word;
    if (w == "--help" || w == "--version")
        return "'" + std::string(w) + "' is an option only when it stands alone\n";
    return "Unknown option '" + std::string(word) + "' (a name that begins with -- goes after the word --)\n";
}

} // namespace dos
