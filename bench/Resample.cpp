// One resample of a raw RGB565 frame by the scaled blit type's resampler: a picture of a
// form (160 x 120 to 120 x 90) and a whole screen (1024 x 768 to 800 x 600). The
// contributor lists are built before timing, as they are for every copy after the first
// of a scale. Pixels per second count the destination's pixels.
#include "blit/FrameResampler.h"
#include "graphics/frames/Frame.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

void Resample(benchmark::State& state)
{
    const int32_t sourceWidth = int32_t(state.range(0));
    const int32_t sourceHeight = int32_t(state.range(1));
    const int32_t width = int32_t(state.range(2));
    const int32_t height = int32_t(state.range(3));
    CFrame source;
    source.Create(sourceWidth, sourceHeight, 16);
    std::mt19937 random(11);
    for (int32_t y = 0; y < sourceHeight; ++y) {
        uint8_t* row = source.GetPixels() + ptrdiff_t(source.GetRowOffsets()[y]) * 2;
        for (int32_t x = 0; x < sourceWidth * 2; ++x)
            row[x] = uint8_t(random());
    }
    CFrame destination;
    destination.Create(width, height, 16);
    CFrameResampler resampler;
    resampler.Resample(destination, source);
    for (auto _ : state) {
        resampler.Resample(destination, source);
        benchmark::DoNotOptimize(destination.GetPixels());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}

} // namespace

BENCHMARK(Resample)->Name("Resample/160x120To120x90")->Args({160, 120, 120, 90})->Unit(benchmark::kMicrosecond);
BENCHMARK(Resample)->Name("Resample/1024x768To800x600")->Args({1024, 768, 800, 600})->Unit(benchmark::kMillisecond);
