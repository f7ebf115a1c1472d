#include "dos_runtime/option_words.h"

namespace dos {

char* take_option_words(int argc, char** argv, std::initializer_list<OptionWord> words)
{
    char* name = nullptr;
    int names = 0;
    for (int i = 1; i < argc; ++i) {
        bool is_option = false;
        for (const OptionWord& option : words) {
            if (option.word == argv[i]) {
                *option.flag = true;
                is_option = true;
            }
        }
        if (!is_option) {
            name = argv[i];
            ++names;
        }
    }
    return names == 1 ? name : nullptr;
}

} // namespace dos
