#pragma once
// For the tests of -P: the pages a run wrote, held against the picture they must
// show, as ANSI files played again and as UTF-8 text read back.
#include "screen_converter/testing/kept_rows_model.h"
#include "screen_converter/testing/utf8_text_reader.h"

#include "test_support/scratch_dir.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace veldran::driver_testing {

inline std::string numbered(const std::string& base, std::size_t k)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, ".%03zu", k);
    return base + digits;
}

// "" when the folder holds pages 1 to the model's count, each redrawing its rows
// with rows 24 and 25 blank, and no page after them.
inline std::string pages_difference(const testing_support::ScratchDir& dir, const std::string& base,
                                    const std::vector<PictureRow>& picture)
{
    const std::size_t pages = model_page_count(picture);
    for (std::size_t k = 1; k <= pages; ++k) {
        const std::string name = numbered(base, k);
        if (!testing_support::file_exists(dir / name))
            return name + " is missing (of " + std::to_string(pages) + " pages)";
        const dos::ScreenImage shown = played(testing_support::read_file(dir / name));
        const std::string rows = look_difference(model_page(picture, k), shown);
        if (!rows.empty())
            return name + ": " + rows;
        const std::string bottom = blank_difference(shown, 24, 25);
        if (!bottom.empty())
            return name + " rows 24-25: " + bottom;
    }
    if (testing_support::file_exists(dir / numbered(base, pages + 1)))
        return numbered(base, pages + 1) + " is one page too many";
    return {};
}

// "" when UTF-8 text is the picture row for row: a line for each row (an empty one for
// a row that shows nothing) up to the picture's last row, and no line more.
inline std::string rows_difference(const std::vector<PictureRow>& picture, const std::string& text,
                                   bool ice = false)
{
    const ShownText shown = read_utf8_text(text);
    if (!shown.fault.empty())
        return shown.fault;
    for (std::size_t r = 0; r < std::min(picture.size(), shown.lines.size()); ++r) {
        const std::string row = utf8_line_difference(picture[r].data(), shown.lines[r], ice,
                                                     "row " + std::to_string(r + 1));
        if (!row.empty())
            return row;
    }
    if (shown.lines.size() != picture.size())
        return std::to_string(shown.lines.size()) + " lines for a picture of " +
               std::to_string(picture.size()) + " rows";
    return {};
}

inline std::size_t line_count(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace veldran::driver_testing
