#pragma once
#include <string>

namespace dos {

// A conference log's name: the prefix, the conference number as at least two decimal
// digits ("%s%02d.log": R07.log, R42.log; a larger number in full, R4001.log).
std::string conference_log_name(const std::string& prefix, int conference);

// A conference mailbox's name, numbered as its log is: "%s%02d.mbox" (R07.mbox,
// R4001.mbox).
std::string conference_mailbox_name(const std::string& prefix, int conference);

} // namespace dos
