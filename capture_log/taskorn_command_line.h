#pragma once
#include "capture_log/capture_state.h"

#include <optional>
#include <string>

namespace capture_log {

// What a run was asked to do: the prefix of the logs and the options.
struct TaskornCommandLine {
    std::string prefix;
    CaptureOptions options;
};

// The options may stand before or after the prefix, in any order; any other word
// is the prefix, and there must be exactly one. A word that begins with "--" and is
// no option is a mistyped one, told in `wrong_word_line` (for standard error, as is a
// wrong count of names; left empty otherwise); after the word "--" every word is the prefix. Returns nothing
// for a wrong command line (the usage text is then printed).
std::optional<TaskornCommandLine> parse_taskorn_command_line(int argc, char** argv, std::string& wrong_word_line);

} // namespace capture_log
