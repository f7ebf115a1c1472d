#include "capture_log/taskorn_command_line.h"

#include <string_view>

namespace capture_log {

namespace {

struct OptionWord {
    std::string_view word;
    bool CaptureOptions::*flag;
};

const OptionWord option_words[] = {
    {"--all-conferences", &CaptureOptions::all_conferences},
    {"--utf8", &CaptureOptions::utf8},
    {"--utf8", &CaptureOptions::utf8},
};

const OptionWord* find_option(std::string_view word)
{
    for (const OptionWord& option : option_words) {
        if (option.word == word)
            return &option;
    }
    return nullptr;
}

} // namespace

std::optional<TaskornCommandLine> parse_taskorn_command_line(int argc, char** argv)
{
    TaskornCommandLine command_line;
    int names = 0;
    for (int i = 1; i < argc; ++i) {
        if (const OptionWord* option = find_option(argv[i])) {
            command_line.options.*(option->flag) = true;
            continue;
        }
        command_line.prefix = argv[i];
        ++names;
    }
    if (names != 1)
        return std::nullopt;
    return command_line;
}

} // namespace capture_log
