#include "packet_log/morbit_options.h"

#include <string_view>

namespace packet_log {

std::optional<MorbitOptions> parse_morbit_options(int argc, char** argv)
{
    MorbitOptions options;
    int names = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--all-conferences") {
            options.conversion.all_conferences = true;
        } else if (word == "--utf8") {
            options.conversion.utf8 = true;
        } else {
            options.prefix = word;
            ++names;
        }
    }
    if (names != 1)
        return std::nullopt;
    return options;
}

} // namespace packet_log
