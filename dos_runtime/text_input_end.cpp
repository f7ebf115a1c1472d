/*
 * A failed read is reported alone; otherwise the unread bytes are reported only when their count
 * is known and above zero, so a mark at the very end stays silent.
 */
#include "dos_runtime/text_input_end.h"

#include "dos_runtime/fd_io.h"
#include "dos_runtime/log_messages.h"

namespace dos {

bool report_text_input_end(TextLineInput& input, int fd)
{
    if (!input.failure().empty()) {
        write_all(fd, input.failure().data(), input.failure().size());
        return true;
    }
    if (const auto unread = input.bytes_after_mark(); unread && *unread > 0) {
        const std::string message = unread_after_mark_message(*unread);
        write_all(fd, message.data(), message.size());
    }
    return false;
}

} // namespace dos
