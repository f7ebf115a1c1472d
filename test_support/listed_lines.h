#pragma once
#include "dos_runtime/line_source.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Hands out the given lines (already cut as the DOS text input cuts them) and counts how
// many were asked for.
class ListedLines final : public dos::LineSource {
public:
    explicit ListedLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    dos::TextLine next_line() override
    {
        if (reads_ == lines_.size())
            return {};
        const std::string& next = lines_[reads_++];
        return dos::text_line_of(next.data(), next.size());
    }
    std::size_t reads() const { return reads_; }

private:
    std::vector<std::string> lines_;
    std::size_t reads_ = 0;
};

} // namespace testing_support
