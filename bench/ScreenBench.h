#pragma once

// What the screen-sized benchmarks share: the 1024 x 768 surface the menus are designed
// at, the count of pixels each iteration stands for, and memcpy of whole surfaces, the
// limit every copy is measured against.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int64_t kPixels = int64_t(kWidth) * kHeight;

// Every iteration counts as one surface of pixels.
inline void Finish(benchmark::State& state) { state.SetItemsProcessed(int64_t(state.iterations()) * kPixels); }

// memcpy of `bytes` bytes from one block into another.
inline void Memcpy(benchmark::State& state, size_t bytes)
{
    std::vector<uint8_t> source(bytes, 1), destination(bytes);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    Finish(state);
}

// Frames of a game buffer of `pixels`, which reported `rects` update rectangles of
// `area` pixels in all: the rects and area per frame, area% of the buffer, and every
// iteration counted as one buffer of pixels.
inline void ReportUpdateRects(benchmark::State& state, int64_t rects, int64_t area, int64_t pixels)
{
    const double frames = double(state.iterations() ? state.iterations() : 1);
    state.counters["rects"] = double(rects) / frames;
    state.counters["area"] = double(area) / frames;
    state.counters["area%"] = 100.0 * double(area) / frames / double(pixels);
    state.SetItemsProcessed(int64_t(state.iterations()) * pixels);
}
