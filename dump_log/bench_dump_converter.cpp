// Throughput of the dump converter alone: lines handed over from memory, the log written
// to /dev/null, in both encodings. What it costs beside reading standard input and
// handing the log to the file.
#include "dos_runtime/dos_text_log.h"
#include "dos_runtime/line_source.h"
#include "dump_log/dump_converter.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// A dump of `messages` messages made on the fly, a line at a time, handed out from a
// fixed message so that making it costs little beside the converter.
class GeneratedDump final : public dos::LineSource {
public:
    explicit GeneratedDump(long messages) : messages_left_(messages) {}
    dos::TextLine next_line() override
    {
        static constexpr std::string_view message[] = {
            "Msg #: 12 of 40\n", "Date: 03-14-93  21:07\n", "From: Jos\x82 Garc\xA1" "a\n",
            "Subj: Re: Meeting Friday   \n", "\n",
            "Some text of a message, long enough to look like one.   \n", "\n", "\n", "   \n",
            "More text, and a quote: > earlier words\n", "--- SLMR 2.1a\n",
            " * Origin: The Carnival BBS (1:100/200)\n", "SEEN-BY: 100/1 100/2\n", "\n",
        };
        constexpr int lines_per_message = sizeof message / sizeof message[0];
        if (messages_left_ == 0)
            return {};
        const std::string_view text = message[next_];
        if (++next_ == lines_per_message) {
            next_ = 0;
            --messages_left_;
        }
        bytes_ += text.size();
        return {text.data(), text.size(), text.size()};
    }
    std::size_t bytes() const { return bytes_; }

private:
    long messages_left_;
    int next_ = 0;
    std::size_t bytes_ = 0;
};

void BM_ConvertDump(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        GeneratedDump input(state.range(0));
        dos::DosTextLog log;
        if (log.open_append("/dev/null") != 0)
            std::abort();
        log.set_utf8(state.range(1) != 0);
        const dump_log::DumpRun run = dump_log::convert_dump(input, log, [](int) { std::abort(); });
        benchmark::DoNotOptimize(run);
        bytes += input.bytes();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_ConvertDump)->ArgNames({"messages", "utf8"})->Args({20000, 0})->Args({20000, 1});

} // namespace
