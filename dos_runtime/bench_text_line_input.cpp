// Lines per second out of text-mode input, from memory (no system calls): capture-like
// text with CR LF line ends, with LF line ends, and lines longer than a piece; taken in
// place, and once copied out.
#include "dos_runtime/text_line_input.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The same text again and again, handed over as a file would be.
class RepeatedText final : public dos::ByteSource {
public:
    RepeatedText(std::string text, std::size_t total) : text_(std::move(text)), left_(total) {}
    std::size_t read(std::uint8_t* into, std::size_t n) override
    {
        std::size_t given = 0;
        while (given < n && left_ > 0) {
            const std::size_t take = std::min({n - given, text_.size() - at_, left_});
            std::memcpy(into + given, text_.data() + at_, take);
            given += take;
            left_ -= take;
            at_ = (at_ + take) % text_.size();
        }
        return given;
    }
    const std::string& failure() const override { return failure_; }

private:
    std::string text_;
    std::size_t left_;
    std::size_t at_ = 0;
    std::string failure_;
};

std::string capture_text(const char* line_end, std::size_t line_length)
{
    std::string text;
    for (int i = 0; text.size() < 64 * 1024; ++i) {
        std::string line = "Date: " + std::to_string(i) + " the quick brown fox jumps over the lazy dog";
        while (line.size() < line_length)
            line += " and again";
        text += line.substr(0, line_length) + line_end;
    }
    return text;
}

// Each line taken in place, as the converters take them.
void read_all_lines(benchmark::State& state, const std::string& text)
{
    constexpr std::size_t total = 16 * 1024 * 1024;
    for (auto _ : state) {
        RepeatedText source(text, total);
        dos::TextLineInput input(source);
        std::size_t lines = 0;
        while (input.next_line().size != 0)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

void BM_CrLfLines(benchmark::State& state) { read_all_lines(state, capture_text("\r\n", 60)); }
void BM_LfLines(benchmark::State& state) { read_all_lines(state, capture_text("\n", 60)); }
void BM_LongLines(benchmark::State& state) { read_all_lines(state, capture_text("\r\n", 700)); }

BENCHMARK(BM_CrLfLines);
BENCHMARK(BM_LfLines);
BENCHMARK(BM_LongLines);

} // namespace
