/*
 * Turns what the line input gathered while reading into closing messages, so call it after the
 * last line.
 */
#include "dos_runtime/text_input_end.h"

#include "dos_runtime/fd_io.h"
#include "dos_runtime/log_messages.h"

namespace dos {

bool report_text_input_end(TextLineInput& input, int fd)
{
    // Archive members are not counted here, only files following an end-of-file mark within one
    // stream.
    if (input.joined_files() > 1) {
        const std::string message = joined_files_message(input.joined_files());
        write_all(fd, message.data(), message.size());
    }
    if (!input.failure().empty()) {
        write_all(fd, input.failure().data(), input.failure().size());
        return true;
    }
    return false;
}

} // namespace dos
