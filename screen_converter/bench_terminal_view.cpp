// The terminal view's cost per chunk: a colourful stream that scrolls, played and
// shown in chunks of the sizes the program uses (512-byte encoder chunks, 4000-byte
// input chunks), on a terminal with room for the whole picture and on smaller ones.
#include "screen_converter/terminal_view.h"

#include "dos_runtime/ansi_console.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

class DiscardingOutput : public veldran::TerminalOutput {
public:
    void write(const char*, std::size_t count) override { bytes += count; }
    std::size_t bytes = 0;
};

std::string colourful_stream()
{
    std::string s;
    for (int line = 0; s.size() < 64000; ++line) {
        s += "\x1b[" + std::to_string(30 + line % 8) + ";" + std::to_string(40 + line % 7) + "m";
        for (int i = 0; i < 78; ++i)
            s += static_cast<char>(0xB0 + (line + i) % 4);
        s += "\r\n";
    }
    return s;
}

void BM_PlayAndShow(benchmark::State& state)
{
    const std::string stream = colourful_stream();
    const auto chunk = static_cast<std::size_t>(state.range(0));
    const veldran::TerminalSize terminal{static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
    std::size_t drawn = 0;
    for (auto _ : state) {
        DiscardingOutput output;
        veldran::TerminalView view(output, terminal);
        dos::AnsiConsole console;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            const std::size_t n = std::min(chunk, stream.size() - at);
            console.write(reinterpret_cast<const std::uint8_t*>(stream.data() + at), n);
            view.show(console.screen());
        }
        view.finish();
        drawn = output.bytes;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    state.counters["terminal_bytes"] = static_cast<double>(drawn);
}
BENCHMARK(BM_PlayAndShow)
    ->ArgNames({"chunk", "rows", "columns"})
    ->Args({512, 50, 132})
    ->Args({4000, 50, 132})
    ->Args({512, 24, 80})
    ->Args({512, 20, 60})
    ->Args({4000, 20, 60});

} // namespace
