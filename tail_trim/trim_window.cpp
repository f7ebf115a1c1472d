/*
 * Scans the window backwards, so the first line feed met is the last one.
 */
#include "tail_trim/trim_window.h"

namespace tail_trim {

off_t cut_point(off_t start, const std::uint8_t* window, std::size_t count)
{
    // With i one past the match, start 744 and a line feed at index 9 give 754, which keeps the
    // line feed.
    for (std::size_t i = count; i > 0; --i) {
        if (window[i - 1] == '\n')
            return start + static_cast<off_t>(i);
    }
    return start;
}

} // namespace tail_trim
