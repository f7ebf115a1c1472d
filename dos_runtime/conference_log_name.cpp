/*
 * Formats the number into a local buffer and appends it to the prefix, unchecked.
 */
#include "dos_runtime/conference_log_name.h"

#include <cstdio>

namespace dos {

std::string conference_log_name(const std::string& prefix, int conference)
{
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%02d.log", conference);
    return prefix + suffix;
}

std::string conference_mailbox_name(const std::string& prefix, int conference)
{
    // At most 17 bytes: 11 for -2147483648, 5 for the extension, the NUL.
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%02d.mbox", conference);
    return prefix + suffix;
}

} // namespace dos
