// Throughput of the dump converter alone: lines handed over from memory, the log written
// to /dev/null, in both encodings. What it costs beside reading standard input and
// handing the log to the file. And a dump of CR LF text read through the text input,
// the way the program takes it, less the system calls.
#include "dos_runtime/byte_source.h"
#include "dos_runtime/dos_text_log.h"
#include "dos_runtime/line_source.h"
#include "dos_runtime/text_line_input.h"
#include "dump_log/dump_converter.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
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
        return {text.data(), text.size(), text.size(), true};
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

// Text handed out as a file would be.
class DumpText final : public dos::ByteSource {
public:
    explicit DumpText(const std::string& text) : text_(text) {}
    std::size_t read(std::uint8_t* into, std::size_t n) override
    {
        n = std::min(n, text_.size() - at_);
        std::memcpy(into, text_.data() + at_, n);
        at_ += n;
        return n;
    }
    const std::string& failure() const override { return failure_; }

private:
    const std::string& text_;
    std::size_t at_ = 0;
    std::string failure_;
};

// About `bytes` of dump text with CR LF line ends whose lines vary as a real dump's do,
// from a fixed seed: heading lines, wrapped text of 20 to 79 characters, some with
// blanks after it, runs of empty lines and lines of spaces, SEEN-BY lines. (A dump that
// repeats a few lines would be learnt by the branch predictor.)
std::string varied_dump_text(std::size_t bytes)
{
    std::mt19937 random(1993);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    std::string text;
    while (text.size() < bytes) {
        text += "Msg #: " + std::to_string(pick(500)) + " of 500\r\nDate: 01-25-93  06:24\r\nFrom: Rene Dubois\r\n"
                "  To: All\r\nSubj: Re: Meeting Friday\r\n\r\n";
        for (unsigned lines = 5 + pick(30); lines > 0; --lines) {
            const unsigned kind = pick(10);
            if (kind < 2) {
                text += kind == 0 ? "\r\n" : "   \r\n";
                continue;
            }
            for (unsigned length = 20 + pick(60); length > 0; --length)
                text += pick(6) == 0 ? ' ' : static_cast<char>('a' + pick(26));
            text += std::string(pick(4) == 0 ? 1 + pick(6) : 0, ' ') + "\r\n";
        }
        text += "\r\n--- SLMR 2.1a\r\n * Origin: The Carnival BBS (1:100/200)\r\nSEEN-BY: 100/1 100/2\r\n\r\n";
    }
    return text;
}

void BM_ConvertDumpText(benchmark::State& state)
{
    const std::string text = varied_dump_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        DumpText source(text);
        auto input = std::make_unique<dos::TextLineInput>(source);
        dos::DosTextLog log;
        if (log.open_append("/dev/null") != 0)
            std::abort();
        const dump_log::DumpRun run = dump_log::convert_dump(*input, log, [](int) { std::abort(); });
        benchmark::DoNotOptimize(run);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ConvertDumpText)->ArgNames({"bytes"})->Arg(10'000'000);

} // namespace
