/*
 * Compares the sole argument, whole and case-sensitively, with the known words; argc counts the
 * program name too, so one argument makes it 2.
 */
#include "dos_runtime/standard_options.h"

#include <string_view>

namespace dos {

StandardOption standard_option(int argc, char** argv)
{
    if (argc != 2)
        return StandardOption::none;
    const std::string_view word = argv[1];
    if (word == "-h" || word == "--help")
        return StandardOption::help;
    if (word == "--version")
        return StandardOption::version;
    return StandardOption::none;
}

} // namespace dos
