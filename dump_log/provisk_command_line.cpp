#include "dump_log/provisk_command_line.h"

#include "dos_runtime/option_words.h"

namespace dump_log {

ProviskCommandLine parse_provisk_command_line(int argc, char** argv)
{
    ProviskCommandLine command_line;
    char* name = dos::take_option_words(argc, argv, {{"--utf8", &command_line.utf8}});
    if (name == nullptr)
        return command_line;
    char* alone[] = {argv[0], name, nullptr};
    command_line.standard = dos::standard_option(2, alone);
    if (command_line.standard == dos::StandardOption::none)
        command_line.log_name = name;
    return command_line;
}

} // namespace dump_log
