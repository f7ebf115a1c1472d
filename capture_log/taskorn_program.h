#pragma once

namespace capture_log {

// Exit statuses.
inline constexpr int status_done = 0;
inline constexpr int status_usage = 1;
inline constexpr int status_log_failure = 3; // a log could not be opened or written

// The whole program: banner, command line, the capture on standard input.
// Returns the exit status.
int run_taskorn(int argc, char** argv);

} // namespace capture_log
