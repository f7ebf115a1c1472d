#pragma once
#include <string>

namespace dump_log_testing {

// What provisk prints on standard output at every start.
inline const std::string provisk_banner =
    "\n"
    "PROVISK 1.01  (c) 2026 the BBS log suite developers\n"
    "Message text dumps appended to one log; free software.\n";

} // namespace dump_log_testing
