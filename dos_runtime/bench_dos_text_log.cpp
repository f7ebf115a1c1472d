// Log bytes per second: text written in lines (one write a line, as taskorn and
// provisk do) and in 4096-byte pieces (as morbit's filter does), as one message or
// as a message a line, in code page 437 and in UTF-8. The log is /dev/null, so
// what is measured is the log's own work.
#include "dos_runtime/dos_text_log.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string log_text(bool high_bytes)
{
    std::string out;
    for (int i = 0; out.size() < 256 * 1024; ++i) {
        out += "Line " + std::to_string(i) + " of the message, the quick brown fox jumps";
        if (high_bytes)
            out += " \xC9\xCD\xBB suscripci\xA2n";
        out += "\n";
    }
    return out;
}

// range(0): bytes a write (0: one line a write); range(1): 1 for UTF-8;
// range(2): 1 when every write is a message of its own.
void BM_Write(benchmark::State& state)
{
    const std::size_t piece = static_cast<std::size_t>(state.range(0));
    const bool utf8 = state.range(1) != 0;
    const bool message_each = state.range(2) != 0;
    const std::string text = log_text(utf8);
    dos::DosTextLog log;
    log.set_utf8(utf8);
    if (log.open_append("/dev/null") != 0) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    for (auto _ : state) {
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t n = piece;
            if (piece == 0)
                n = text.find('\n', at) + 1 - at;
            n = std::min(n, text.size() - at);
            if (message_each)
                log.begin_message();
            log.write(text.data() + at, n);
            if (message_each)
                log.end_message();
            at += n;
        }
    }
    log.close();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Write)
    ->ArgNames({"piece", "utf8", "message_each"})
    ->Args({0, 0, 1})
    ->Args({4096, 0, 0})
    ->Args({4096, 0, 1})
    ->Args({0, 1, 1})
    ->Args({4096, 1, 0});

} // namespace
