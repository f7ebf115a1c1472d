#pragma once
#include <string>

namespace dos {

// The system's text for an error number, ending with its own line feed, as the
// DOS runtime's messages did ("No such file or directory\n").
std::string system_error_text(int error_number);

} // namespace dos
