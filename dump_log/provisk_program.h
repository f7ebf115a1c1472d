#pragma once

namespace dump_log {

extern const char provisk_banner[];
extern const char provisk_usage_text[];
extern const char provisk_help_text[];
extern const char provisk_version_line[];

// Exit statuses.
inline constexpr int status_done = 0;
inline constexpr int status_usage = 1;
inline constexpr int status_log_not_opened = 2;
inline constexpr int status_log_write_failed = 3;

// The whole program: banner, command line, the log, the conversion of standard input.
// Returns the exit status.
int run_provisk(int argc, char** argv);

} // namespace dump_log
