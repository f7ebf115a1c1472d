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

// Exactly one name, with --all-conferences, --utf8, --mbox and --list before or after it in any
// order; nothing when the command line is wrong. Any other word that begins with
// "--" is a mistyped option, told in `wrong_word_line` (for standard error, as is a
// wrong count of names; left empty otherwise); after the word "--" every word is a name.
std::optional<MorbitOptions> parse_morbit_options(int argc, char** argv, std::string& wrong_word_line);

} // namespace packet_log
