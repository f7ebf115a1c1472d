#include "dump_log/provisk_command_line.h"

#include <string_view>

namespace dump_log {

ProviskCommandLine parse_provisk_command_line(int argc, char** argv)
{
    ProviskCommandLine command_line;
    int names = 0;
    char* name = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--utf8") {
            command_line.utf8 = true;
            continue;
        }
        name = argv[i];
        ++names;
    }
    if (names != 1)
        return command_line;
    char* alone[] = {argv[0], name, nullptr};
    command_line.standard = dos::standard_option(2, alone);
    if (command_line.standard == dos::StandardOption::none)
        command_line.log_name = name;
    return command_line;
}

} // namespace dump_log
