/*
 * Cuts a byte source into lines, handed out one for each call of next() until it returns false.
 * next() takes single bytes from buffer_, and fill() reads more once start_ meets end_; ended_
 * then keeps the source from being read again.
 */
#include "packet_log/text_lines.h"

namespace packet_log {

namespace {
constexpr std::uint8_t end_of_file_mark = 0x1A;
}

bool TextLines::fill()
{
    if (ended_)
        return false;
    const std::size_t got = source_.read(buffer_, sizeof buffer_);
    if (got == 0) {
        ended_ = true;
        return false;
    }
    start_ = 0;
    end_ = got;
    return true;
}

bool TextLines::next(std::string& line)
{
    line.clear();
    line_start_ = position_;
    bool any = false;
    for (;;) {
        if (start_ == end_ && !fill()) {
            unended_ = any;
            return any;
        }
        const std::uint8_t c = buffer_[start_];
        if (c == end_of_file_mark) {
            ended_ = true;
            // Dropping the rest of the buffer sends the following call into fill(), which sees
            // ended_ and refuses.
            start_ = end_;
            unended_ = any;
            return any;
        }
        ++start_;
        ++position_;
        any = true;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        // Bytes over the cap are lost but still counted in position_, so later line starts stay
        // right.
        if (line.size() < line_cap)
            line.push_back(static_cast<char>(c));
    }
}

std::string trimmed(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t'))
        ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r'))
        --last;
    return text.substr(first, last - first);
}

} // namespace packet_log
