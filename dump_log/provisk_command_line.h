#pragma once
#include "dos_runtime/standard_options.h"

namespace dump_log {

// What provisk's arguments ask for. Options may stand before or after the log name; every
// other argument is a name, and exactly one is needed.
struct ProviskCommandLine {
    dos::StandardOption standard = dos::StandardOption::none; // -h, --help or --version as the only name
    const char* log_name = nullptr; // null when the command line is wrong
    bool utf8 = false;              // --utf8: the log written as UTF-8 with LF line ends
};

ProviskCommandLine parse_provisk_command_line(int argc, char** argv);

} // namespace dump_log
