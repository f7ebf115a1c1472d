#pragma once

namespace packet_log {

// The whole program: banner, command line, conversion of standard input.
// Returns the exit status: 0, 1 for a wrong command line, 3 when a log failed.
int run_morbit(int argc, char** argv);

} // namespace packet_log
