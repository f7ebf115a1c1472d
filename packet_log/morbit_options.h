#pragma once
#include "packet_log/packet_reader.h"

#include <optional>
#include <string>

namespace packet_log {

// What the command line asks for.
struct MorbitOptions {
    std::string prefix; // the start of every log name
    ConversionOptions conversion;
};

// Exactly one name, with --all-conferences and --utf8 before or after it in any
// order; nothing when the command line is wrong. Every other word is a name, as
// the original took it.
std::optional<MorbitOptions> parse_morbit_options(int argc, char** argv);

} // namespace packet_log
