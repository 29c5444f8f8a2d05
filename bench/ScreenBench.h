#pragma once

// What the screen-sized benchmarks share: the 1024 x 768 surface the menus are designed
// at, the count of pixels each iteration stands for, memcpy of whole surfaces, the
// limit every copy is measured against, and a game's buffer as the library's copies
// see it.

#include "graphics/frames/ColorTable.h"
#include "graphics/frames/Frame.h"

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

// A game's buffer in one format: a frame laid over its own block, rows a whole number
// of pixels long.
struct CHostBuffer
{
    std::vector<uint8_t> m_Bytes;
    CFrame m_Frame;
    CHostBuffer(int32_t width, int32_t height, int32_t depth) : m_Bytes(size_t(width) * size_t(height) * size_t(depth / 8))
    {
        m_Frame.m_Width = uint16_t(width);
        m_Frame.m_Height = uint16_t(height);
        m_Frame.SetPixelFormat(depth);
        m_Frame.m_pPixels = m_Bytes.data();
        m_Frame.UpdateGeometry(width, true);
    }
    ~CHostBuffer() { m_Frame.m_pPixels = nullptr; }
    CHostBuffer(const CHostBuffer&) = delete;
    CHostBuffer& operator=(const CHostBuffer&) = delete;
};

// The map from 5-6-5 pixels to the game's palette that the session builds when the game
// sets one: a 6 x 6 x 6 cube and greys, as the session benchmarks' palette.
inline void BuildCubeInverseMap()
{
    CColorTable palette;
    palette.SetKind(CColorTable::kKindPalette);
    for (int32_t i = 0; i < 256; ++i) {
        if (i < 216)
            palette.SetPaletteEntry(i, i / 36 * 51, i / 6 % 6 * 51, i % 6 * 51);
        else
            palette.SetPaletteEntry(i, (i - 216) * 6, (i - 216) * 6, (i - 216) * 6);
    }
    g_Rgb565InverseMap.BuildRgb565InverseMap(palette);
}
