#pragma once
#include <string>

namespace dos {

// An error of our own, given where an error number is expected: the log named is
// the file the run reads on standard input, so appending to it would feed the run
// its own output. Real error numbers are small positive numbers, far below this.
inline constexpr int error_log_is_input = 0x10000;

// The system's text for an error number, ending with its own line feed, as the
// DOS runtime's messages did ("No such file or directory\n"). The errors of our
// own have texts of their own.
std::string system_error_text(int error_number);

} // namespace dos
