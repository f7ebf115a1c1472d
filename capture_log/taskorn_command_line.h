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
// is the prefix, and there must be exactly one. Returns nothing for a wrong command
// line (the usage text is then printed).
std::optional<TaskornCommandLine> parse_taskorn_command_line(int argc, char** argv);

} // namespace capture_log
