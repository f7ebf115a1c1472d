#include "packet_log/morbit_options.h"

#include "dos_runtime/option_words.h"

namespace packet_log {

std::optional<MorbitOptions> parse_morbit_options(int argc, char** argv)
{
    MorbitOptions options;
    const char* prefix = dos::take_option_words(argc, argv, {
        {"--all-conferences", &options.conversion.all_conferences},
        {"--utf8", &options.conversion.utf8},
    });
    if (prefix == nullptr)
        return std::nullopt;
    options.prefix = prefix;
    return options;
}

} // namespace packet_log
