#include "dos_runtime/error_text.h"

#include <cstring>

namespace dos {

std::string system_error_text(int error_number)
{
    std::string text = std::strerror(error_number);
    text += '\n';
    return text;
}

} // namespace dos
