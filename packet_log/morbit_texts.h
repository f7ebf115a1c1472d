#pragma once

namespace packet_log {

// What MORBIT prints on standard output.

// The version line, alone for --version.
extern const char version_line[];
// The two banner lines, after a blank line; printed at every start.
extern const char banner[];
// The usage text of the DOS original, printed after the banner when the command
// line is wrong.
extern const char usage_text[];
// The help for -h and --help, printed after the banner.
extern const char help_text[];

} // namespace packet_log
