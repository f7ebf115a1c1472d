#pragma once
#include <initializer_list>
#include <string_view>

namespace dos {

// An option word of a log converter and the flag it sets.
struct OptionWord {
    std::string_view word;
    bool* flag;
};

// Options may stand before or after the one name, in any order: sets the flag of
// every argument that is an option word, and returns the one argument that is not
// (every other word is a name, as the DOS programs took it). Null when there is not
// exactly one name.
char* take_option_words(int argc, char** argv, std::initializer_list<OptionWord> words);

} // namespace dos
