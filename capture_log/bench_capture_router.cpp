// Throughput of the scanner and router, and proof that memory does not grow with
// the input: the peak resident size is reported for captures of growing length.
#include "dos_runtime/conference_log_name.h"
#include "capture_log/capture_scanner.h"
#include "capture_log/capture_state.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Generates a capture of `messages` messages on the fly, a line at a time, copied
// from a fixed message so that the generator costs little beside the router. Each
// message is in conference 7, or, with `changing`, in the next of 0..99 (so each
// opens a log).
class GeneratedCapture final : public dos::LineSource {
public:
    GeneratedCapture(long messages, bool changing) : messages_left_(messages), changing_(changing) {}
    dos::TextLine next_line() override
    {
        static constexpr std::string_view message[] = {
            "Scanning (7) Echo\n", "Date: 03-14-93  21:07\n", "From: Someone\n",
            "Some text of a message, long enough to look like one.   \n", "\n", "\n",
            "More text, and a quote: > earlier words\n", "SEEN-BY: 100/1 100/2\n", "<<<>>>\n",
        };
        constexpr int lines_per_message = sizeof message / sizeof message[0];
        if (messages_left_ == 0)
            return {};
        std::string_view text = message[next_];
        if (next_ == 0 && changing_) {
            const int n = std::snprintf(scan_header_, sizeof scan_header_, "Scanning (%d) Echo\n", conference_);
            conference_ = (conference_ + 1) % 100;
            text = std::string_view(scan_header_, static_cast<std::size_t>(n));
        }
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
    bool changing_;
    int conference_ = 0;
    int next_ = 0;
    std::size_t bytes_ = 0;
    char scan_header_[32] = {}; // the line handed out must outlive the call
};

void BM_ScanCapture(benchmark::State& state)
{
    char folder[] = "/tmp/capture-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    const std::string prefix = std::string(folder) + "/B";
    std::size_t bytes = 0;
    for (auto _ : state) {
        GeneratedCapture input(state.range(0), state.range(1) != 0);
        capture_log::CaptureState capture(prefix);
        capture_log::scan_capture(input, capture);
        bytes += input.bytes();
        state.PauseTiming();
        for (int conference = 0; conference < 100; ++conference)
            unlink(dos::conference_log_name(prefix, conference).c_str());
        state.ResumeTiming();
    }
    rmdir(folder);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
}

// {messages, a new conference at every message}
BENCHMARK(BM_ScanCapture)
    ->ArgsProduct({{1'000, 100'000, 1'000'000}, {0, 1}})
    ->ArgNames({"messages", "changing"})
    ->Unit(benchmark::kMillisecond);

} // namespace
