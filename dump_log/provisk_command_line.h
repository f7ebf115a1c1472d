#pragma once
#include "dos_runtime/standard_options.h"

#include <string>

namespace dump_log {

// What provisk's arguments ask for. Options may stand before or after the log name; every
// other argument is a name, and exactly one is needed. A word that begins with "--" and is
// no option is a mistyped one; after the word "--" every word is a name, whatever it
// looks like.
struct ProviskCommandLine {
    dos::StandardOption standard = dos::StandardOption::none; // -h, --help or --version as the only name
    const char* log_name = nullptr; // null when the command line is wrong
    bool utf8 = false;              // --utf8: the log written as UTF-8 with LF line ends
    std::string wrong_word_line;    // for standard error: a mistyped option or the count of names; or empty
};

ProviskCommandLine parse_provisk_command_line(int argc, char** argv);

} // namespace dump_log
