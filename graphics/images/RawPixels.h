#pragma once

#include "graphics/frames/Frame.h"

#include <cstdint>

// Pixel work on raw frames that the loaders, filters and encoders share beyond what
// CFrame offers (copies of rectangles, opaque bounds and the blank test are CFrame's
// CopyRect, CopyFromFrame, GetOpaqueBounds and IsNotBlank): the walk over every pixel,
// taking over another frame's pixels, the widening of 24-bit pixels to 32 bits and
// the 24-bit copy of the JPEG encoder, which drops alpha where a draw would blend.
// Rows are reached through the row table, so a frame of any pitch is read correctly;
// every frame made here is packed (pitch = width).

// A frame without encoding bits, with pixels, of 8, 16, 24 or 32 bits.
bool IsRawFrame(const CFrame& frame);
// The start of row y of a raw frame.
uint8_t* RawRow(const CFrame& frame, int32_t y);

// Calls visit(pixel address) for every pixel of a raw frame, row by row.
template <typename F>
void ForEachRawPixel(const CFrame& frame, F visit)
{
    const size_t bytes = size_t(frame.GetBytesPerPixel());
    for (int32_t y = 0; y < frame.GetHeight(); ++y) {
        uint8_t* pixel = RawRow(frame, y);
        for (int32_t x = 0; x < frame.GetWidth(); ++x, pixel += bytes)
            visit(pixel);
    }
}

// The frame takes over the source's pixels, row table, size and pixel format; its own
// origin and palette stay. The source is left without pixels.
void AdoptRawPixels(CFrame& frame, CFrame& source);

// A raw 24-bit frame becomes a 32-bit frame of the same size and origin, each pixel's
// blue, green and red kept and its alpha 255: drawn with the Normal type.
// False (frame unchanged) for any other frame or without memory.
bool WidenToRgba(CFrame& frame);
// The destination becomes a packed 24-bit copy of a raw source of 8 bits (through the
// display palette), 16 bits (expanded), 24 bits or 32 bits (alpha dropped).
bool CopyToRgb24(CFrame& destination, const CFrame& source);
