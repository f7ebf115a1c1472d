// Screens encoded per second (items), for a few kinds of screen; the byte rate is
// that of the encoded stream.
#include "screen_converter/screen_encoder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace {

using veldran::ScreenImage;

class CountingSink final : public veldran::ScreenSink {
public:
    int take(const std::uint8_t* bytes, std::size_t count) override
    {
        benchmark::DoNotOptimize(bytes);
        bytes_ += count;
        return 0;
    }
    std::size_t bytes_ = 0;
};

ScreenImage blank_screen()
{
    ScreenImage image{};
    for (std::size_t i = 0; i < image.size(); i += 2) {
        image[i] = ' ';
        image[i + 1] = 0x07;
    }
    return image;
}

ScreenImage text_screen()
{
    ScreenImage image = blank_screen();
    const char line[] = "The quick brown fox jumps over the lazy dog; 0123456789.";
    for (int row = 0; row < 23; row += 2)
        for (int column = 0; line[column] != '\0'; ++column) {
            image[row * 160 + column * 2] = static_cast<std::uint8_t>(line[column]);
            image[row * 160 + column * 2 + 1] = static_cast<std::uint8_t>(row % 3 == 0 ? 0x0F : 0x07);
        }
    return image;
}

ScreenImage block_art_screen()
{
    std::mt19937 random(7);
    const std::uint8_t attributes[] = {0x04, 0x40, 0x14, 0x4C, 0x01};
    const std::uint8_t glyphs[] = {' ', 0xDB, 0xDC, 0xDF, 0xB1};
    ScreenImage image{};
    for (std::size_t i = 0; i < image.size(); i += 2) {
        if (i == 0 || random() % 3 == 0) {
            image[i] = glyphs[random() % 5];
            image[i + 1] = attributes[random() % 5];
        } else {
            image[i] = image[i - 2];
            image[i + 1] = image[i - 1];
        }
    }
    return image;
}

ScreenImage random_screen()
{
    std::mt19937 random(11);
    ScreenImage image{};
    for (std::uint8_t& byte : image)
        byte = static_cast<std::uint8_t>(random());
    return image;
}

// The look-ahead's worst case: a run of `length` blue spaces after a bright letter
// and before a green one. No rule but the look-ahead takes a space after the bright
// letter, and each one finds the green letter at the end of the run.
ScreenImage long_look_ahead_screen(int length)
{
    ScreenImage image{};
    image[0] = 'A';
    image[1] = 0x1F;
    for (int cell = 1; cell <= length; ++cell) {
        image[cell * 2] = ' ';
        image[cell * 2 + 1] = 0x10;
    }
    image[(length + 1) * 2] = 'Z';
    image[(length + 1) * 2 + 1] = 0x20;
    return image;
}

// The same with every other cell of the run blank (a space on black): no two cells
// in a row are alike, so each space of the run takes its own rendering and look-ahead.
ScreenImage long_look_ahead_across_blanks_screen(int length)
{
    ScreenImage image = long_look_ahead_screen(length);
    for (int cell = 2; cell <= length; cell += 2)
        image[cell * 2 + 1] = 0x07;
    return image;
}

void encode(benchmark::State& state, const ScreenImage& image, const veldran::ScanOrder& order)
{
    CountingSink sink;
    for (auto _ : state)
        benchmark::DoNotOptimize(veldran::encode_screen(image, order, sink));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(sink.bytes_));
}

void BM_BlankScreen(benchmark::State& state) { encode(state, blank_screen(), veldran::horizontal_scan); }
void BM_TextScreen(benchmark::State& state) { encode(state, text_screen(), veldran::horizontal_scan); }
void BM_BlockArt(benchmark::State& state) { encode(state, block_art_screen(), veldran::horizontal_scan); }
void BM_BlockArtVertical(benchmark::State& state) { encode(state, block_art_screen(), veldran::vertical_scan); }
// The cost per screen against the run's length: linear, not quadratic.
void BM_LongLookAhead(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    encode(state, long_look_ahead_screen(length), veldran::horizontal_scan);
    state.SetComplexityN(length);
}
void BM_RandomBytes(benchmark::State& state) { encode(state, random_screen(), veldran::horizontal_scan); }

BENCHMARK(BM_BlankScreen);
BENCHMARK(BM_TextScreen);
BENCHMARK(BM_BlockArt);
BENCHMARK(BM_BlockArtVertical);
BENCHMARK(BM_RandomBytes);
void BM_LongLookAheadAcrossBlanks(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    encode(state, long_look_ahead_across_blanks_screen(length), veldran::horizontal_scan);
    state.SetComplexityN(length);
}

BENCHMARK(BM_LongLookAhead)->RangeMultiplier(2)->Range(64, 1024)->Arg(1837)->Complexity(benchmark::oN);
BENCHMARK(BM_LongLookAheadAcrossBlanks)->RangeMultiplier(2)->Range(64, 1024)->Arg(1837)->Complexity(benchmark::oN);

} // namespace
