#pragma once
#include "dos_runtime/line_source.h"

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Hands out the given lines (already cut as the DOS text input cuts them) and counts how
// many were asked for.
class ListedLines final : public dos::LineSource {
public:
    explicit ListedLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    std::size_t read_line(char* line) override
    {
        if (reads_ == lines_.size())
            return 0;
        const std::string& next = lines_[reads_++];
        next.copy(line, next.size());
        line[next.size()] = '\0';
        return next.size();
    }
    std::size_t reads() const { return reads_; }

private:
    std::vector<std::string> lines_;
    std::size_t reads_ = 0;
};

} // namespace testing_support
