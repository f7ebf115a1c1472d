#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// An option word of a log converter and the flag it sets.
struct OptionWord {
    std::string_view word;
    bool* flag;
};

// The words of a command line that are not options.
struct CommandWords {
    char* name = nullptr;          // the one name; null when there is not exactly one
    const char* wrong = nullptr;   // the first word that looks like an option and is none
    bool name_after_end = false;   // the name stood after the word "--"
    std::vector<const char*> names; // every word taken as a name, in order
};

// Options may stand before or after the one name, in any order: sets the flag of
// every argument that is an option word and finds the one argument that is not.
// Another word that begins with "--" is a mistyped option, not a name (`allowed`
// lists those a program takes as its name, such as "--help"); after the word "--"
// every word is a name, whatever it looks like. A word with a single dash is a name,
// as the DOS programs took it.
CommandWords take_option_words(int argc, char** argv, std::initializer_list<OptionWord> words,
                               std::initializer_list<std::string_view> allowed = {});

// The line for standard error about a word that is no option.
std::string wrong_option_line(const char* word);

// The line for standard error that says how many names were given when `needed` were
// wanted ("2 names given (R, S); one is needed"), naming the first few of them.
std::string name_count_line(const std::vector<const char*>& names, int needed);

// What was wrong with a log converter's words, for standard error before the usage
// text: the mistyped option, or else the count of names; empty when nothing was.
std::string wrong_words_line(const CommandWords& words);

} // namespace dos
