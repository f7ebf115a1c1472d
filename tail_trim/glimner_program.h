#pragma once
#include "tail_trim/tail_trimmer.h"

#include <string>

namespace tail_trim {

extern const char glimner_usage_text[];
extern const char glimner_help_text[];
extern const char glimner_version_line[];

// The message that reports a failed step, for the file name as it was typed.
std::string failure_message(const TrimOutcome& outcome, const char* file_name);

// The whole program: the command line, the trim, the messages. Returns the exit status.
int run_glimner(int argc, char** argv);

} // namespace tail_trim
