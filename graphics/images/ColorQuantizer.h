#pragma once

#include <cstdint>

class CFrame;

// A colour histogram of 64 x 64 x 64 unsigned 32-bit counters (1 MiB). The cell of a
// colour is (blue >> 2) x 4096 + (green >> 2) x 64 + (red >> 2), so its three
// dimensions run blue, green, red, and so do the quantizer's boxes and the palette
// bytes it writes.
constexpr uint32_t kHistogramSide = 64;
constexpr uint32_t kHistogramCells = kHistogramSide * kHistogramSide * kHistogramSide;

constexpr uint32_t HistogramCell(uint32_t red, uint32_t green, uint32_t blue)
{
    return (blue >> 2) * kHistogramSide * kHistogramSide + (green >> 2) * kHistogramSide + (red >> 2);
}

void ClearHistogram(uint32_t* histogram);
// Adds 1 to the cell of each pixel of a raw 24- or 32-bit frame (its blue, green and
// red bytes); false, with nothing counted, for any other frame.
bool AddFrameToHistogram(uint32_t* histogram, const CFrame& frame);

// Chooses up to colorCount colours by splitting boxes of the histogram where the
// squared error drops most (the box of largest error first) and writes each box's
// mean as 3 bytes blue, green, red to output. *made receives the number written: fewer
// than asked when every box has become a single cell, none for an empty histogram.
// 0 on success, 1 when the working memory cannot be had (nothing written).
int32_t QuantizeHistogram(const uint32_t* histogram, int32_t colorCount, uint8_t* output, int32_t* made);
