#pragma once

namespace packet_log {

inline constexpr char version_line[] = "MORBIT 1.01\n";

// The two banner lines, after a blank line; printed at every start.
extern const char banner[];
// The usage text, printed after the banner when the command line is wrong.
extern const char usage_text[];

// The whole program: banner, command line, conversion of standard input.
// Returns the exit status: 0, 1 for a wrong command line, 3 when a log failed.
int run_morbit(int argc, char** argv);

} // namespace packet_log
