#include "capture_log/taskorn_command_line.h"

#include "dos_runtime/option_words.h"

namespace capture_log {

std::optional<TaskornCommandLine> parse_taskorn_command_line(int argc, char** argv)
{
    TaskornCommandLine command_line;
    const char* prefix = dos::take_option_words(argc, argv, {
        {"--all-conferences", &command_line.options.all_conferences},
        {"--utf8", &command_line.options.utf8},
    });
    if (prefix == nullptr)
        return std::nullopt;
    command_line.prefix = prefix;
    return command_line;
}

} // namespace capture_log
