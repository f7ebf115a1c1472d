/*
 * Turns an error number into one printable line, checking for the program's own number before
 * asking strerror.
 */
#include "dos_runtime/error_text.h"

#include <cstring>

namespace dos {

std::string system_error_text(int error_number)
{
    if (error_number == error_log_is_input)
        return "It is the file being read on standard input\n";
    std::string text = std::strerror(error_number);
    text += '\n';
    return text;
}

} // namespace dos
