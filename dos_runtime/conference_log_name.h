#pragma once
#include <string>

namespace dos {

// A conference log's name: the prefix, the conference number as at least two decimal
// digits ("%s%02d.log": R07.log, R42.log; a larger number in full, R4001.log).
std::string conference_log_name(const std::string& prefix, int conference);

} // namespace dos
