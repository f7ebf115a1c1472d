/*
 * Sorts the words of a command line into flags, names and mistyped options, and words the
 * complaint when they do not give exactly one name. take_option_words goes over the arguments once
 * and records what it found in CommandWords; wrong_words_line turns that record into a line.
 */
#include "dos_runtime/option_words.h"

namespace dos {

namespace {
constexpr std::string_view end_of_options = "--";

bool looks_like_an_option(std::string_view word)
{
    // substr shortens itself for a word of fewer than two characters, so an empty word or "-"
    // simply compares unequal.
    return word.substr(0, 2) == end_of_options;
}

bool set_flag_of(std::string_view word, std::initializer_list<OptionWord> words)
{
    bool is_option = false;
    for (const OptionWord& option : words) {
        if (option.word == word) {
            *option.flag = true;
            // The loop goes on after a match, so a word listed twice sets both of its flags.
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
                // Only the first wrong word is kept, but the pass goes on, so later flags are
                // still set and later names still collected.
                if (found.wrong == nullptr)
                    found.wrong = argv[i];
                continue;
            }
        }
        name = argv[i];
        found.name_after_end = options_ended;
        found.names.push_back(argv[i]);
        ++names;
    }
    // A wrong word withholds the name even when exactly one was given, so a name that is not null
    // also means that no option was mistyped.
    if (names == 1 && found.wrong == nullptr)
        found.name = name;
    return found;
}

std::string wrong_option_line(const char* word)
{
    const std::string_view w = word;
    if (w == "--help" || w == "--version")
        return std::string("'").append(w).append("' is an option only when it stands alone\n");
    return "Unknown option '" + std::string(word) + "' (a name that begins with -- goes after the word --)\n";
}

std::string name_count_line(const std::vector<const char*>& names, int needed)
{
    // A shell's wildcard can give hundreds of names; the first few show what happened.
    constexpr std::size_t names_shown = 3;
    const std::string wanted = needed == 1 ? "one is needed" : needed == 2 ? "two are needed"
                                                                           : std::to_string(needed) + " are needed";
    if (names.empty())
        return "No name given; " + wanted + "\n";
    // Names a, b, c, d with one needed give "4 names given (a, b, c, ...); one is needed".
    std::string line = std::to_string(names.size()) + (names.size() == 1 ? " name given (" : " names given (");
    for (std::size_t i = 0; i < names.size() && i < names_shown; ++i) {
        if (i != 0)
            line += ", ";
        line += names[i];
    }
    if (names.size() > names_shown)
        line += ", ...";
    return line + "); " + wanted + "\n";
}

std::string wrong_words_line(const CommandWords& words)
{
    // The mistyped option comes first because it is not among the names: a line holding nothing
    // else would otherwise be told as "No name given".
    if (words.wrong != nullptr)
        return wrong_option_line(words.wrong);
    if (words.names.size() != 1)
        return name_count_line(words.names, 1);
    return {};
}

} // namespace dos
