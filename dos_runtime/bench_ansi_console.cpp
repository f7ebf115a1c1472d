// Console bytes per second on streams of the kinds that reach it: plain text, text
// dense with colour changes, text dense with cursor motions, and short lines that
// scroll the screen at every line feed.
#include "dos_runtime/ansi_console.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

std::string plain_text()
{
    std::string out;
    // The size is tested before each append, so the text ends on a whole line, slightly past 64
    // KiB.
    while (out.size() < 64 * 1024)
        out += "The quick brown fox jumps over the lazy dog.\tNow is the time\r\n";
    return out;
}

std::string colour_heavy()
{
    std::string out;
    for (int i = 0; out.size() < 64 * 1024; ++i) {
        // Intensity alternates, the foreground steps each time and the background every eighth: i
        // = 9 gives "1;31;41m".
        out += "\x1b[" + std::to_string(i % 2) + ";" + std::to_string(30 + i % 8) + ";" +
               std::to_string(40 + (i / 8) % 8) + "m";
        out += static_cast<char>(0xB0 + i % 4);
        out += "ab";
    }
    return out;
}

std::string motion_heavy()
{
    std::string out;
    for (int i = 0; out.size() < 64 * 1024; ++i) {
        // Rows stay within 1 to 23 and columns within 1 to 80; i = 12 gives row 13, column 1 + 84
        // % 80 = 5.
        out += "\x1b[" + std::to_string(1 + i % 23) + ";" + std::to_string(1 + (i * 7) % 80) + "H";
        out += "*\x1b[2C#\x1b[A\x1b[3D+\x1b[s\x1b[B\x1b[u\x1b[K";
    }
    return out;
}

std::string scrolling_lines()
{
    std::string out;
    // The colour cycles through 31 to 37, so each line also carries an escape sequence.
    for (int i = 0; out.size() < 64 * 1024; ++i)
        out += "\x1b[" + std::to_string(31 + i % 7) + "mline " + std::to_string(i) + "\r\n";
    return out;
}

// Each iteration starts with a fresh console, so no screen or cursor state carries over; its
// construction is part of the measured time.
void play(benchmark::State& state, const std::string& stream)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    for (auto _ : state) {
        dos::AnsiConsole console;
        console.write(bytes, stream.size());
        // Keeps the compiler from dropping the writes as unused work.
        benchmark::DoNotOptimize(console.screen().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void BM_PlainText(benchmark::State& state) { play(state, plain_text()); }
void BM_ColourHeavy(benchmark::State& state) { play(state, colour_heavy()); }
void BM_MotionHeavy(benchmark::State& state) { play(state, motion_heavy()); }
void BM_ScrollingLines(benchmark::State& state) { play(state, scrolling_lines()); }

BENCHMARK(BM_PlainText);
BENCHMARK(BM_ColourHeavy);
BENCHMARK(BM_MotionHeavy);
BENCHMARK(BM_ScrollingLines);

} // namespace
