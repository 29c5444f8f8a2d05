// One resample of a raw RGB565 frame by the scaled blit type's resampler: a picture of a
// form (160 x 120 to 120 x 90) and a whole screen (1024 x 768 to 800 x 600). The
// contributor lists are built before timing, as they are for every copy after the first
// of a scale. Pixels per second count the destination's pixels.
// ScaledCopy: a whole stretched copy of a 128 x 128 picture at the scale of an 800 x 600
// menu (100 x 100), of an opaque picture and of one on a transparent ground, which
// keeps its ground through a second resample and an encoding.
#include "blit/FrameResampler.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/ScaledFrame.h"
#include "graphics/images/DepthConversion.h"
#include "graphics/images/RunLengthEncoder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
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

void ScaledCopy(benchmark::State& state)
{
    const bool transparent = state.range(0) != 0;
    const uint32_t depth = GetDisplayDepth();
    SetDisplayDepth(16);
    constexpr int32_t kSide = 128;
    CFrame source;
    source.Create(kSide, kSide, 32);
    for (int32_t y = 0; y < kSide; ++y) {
        uint8_t* row = source.GetPixels() + ptrdiff_t(source.GetRowOffsets()[y]) * 4;
        for (int32_t x = 0; x < kSide; ++x) {
            const int32_t dx = x - kSide / 2, dy = y - kSide / 2;
            const bool inside = !transparent || dx * dx + dy * dy < (kSide / 2) * (kSide / 2);
            const uint32_t argb = inside ? 0xff000000u | uint32_t(x * 2) << 16 | uint32_t(y * 2) << 8 | 0x40u : 0u;
            std::memcpy(row + 4 * x, &argb, 4);
        }
    }
    EncodeAlphaLayer(CRunLengthEncodeFilter(CRunLengthEncodeFilter::kModeAlphaLayer), source);
    ConvertTo16(source, false);
    for (auto _ : state) {
        std::unique_ptr<CFrame> copy(MakeScaledFrameCopy(&source, 100, 100));
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetItemsProcessed(state.iterations() * 100 * 100);
    SetDisplayDepth(depth);
}

} // namespace

BENCHMARK(ScaledCopy)->Name("ScaledCopy/Opaque128To100")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScaledCopy)->Name("ScaledCopy/TransparentGround128To100")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Resample)->Name("Resample/160x120To120x90")->Args({160, 120, 120, 90})->Unit(benchmark::kMicrosecond);
BENCHMARK(Resample)->Name("Resample/1024x768To800x600")->Args({1024, 768, 800, 600})->Unit(benchmark::kMillisecond);
// A full-screen background of the 1024 x 768 design at 1920 x 1080, and a list row's
// picture at that screen's scale.
BENCHMARK(Resample)->Name("Resample/1024x768To1440x1080")->Args({1024, 768, 1440, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(Resample)->Name("Resample/128x96To180x135")->Args({128, 96, 180, 135})->Unit(benchmark::kMicrosecond);
