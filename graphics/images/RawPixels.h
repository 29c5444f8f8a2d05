#pragma once

#include "graphics/frames/Frame.h"

#include <cstdint>

struct CIntRect;

// Pixel work on raw frames that the loaders, filters and encoders share: packed
// copies, the widening of 24-bit pixels to 32 bits, 24-bit copies of any raw frame and
// the box of the pixels that are not blank. Rows are reached through the row table,
// so a frame of any pitch is read correctly; every frame made here is packed
// (pitch = width).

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

// The destination becomes a packed copy, of the same depth and with origin (0, 0), of
// the rectangle (pixel coordinates) of the raw source. False, with the destination
// empty, when the source is not raw, the rectangle does not lie inside it, or memory
// runs out.
bool CopyRawRect(CFrame& destination, const CFrame& source, const CIntRect& rect);
// A packed copy of the whole raw source, its origin included.
bool CopyRawFrame(CFrame& destination, const CFrame& source);
// The frame takes over the source's pixels, row table, size and pixel format; its own
// origin and palette stay. The source is left without pixels.
void AdoptRawPixels(CFrame& frame, CFrame& source);

// A raw 24-bit frame becomes a 32-bit frame of the same size and origin, each pixel's
// blue, green and red kept and its alpha 255, as the "Normal" drawer widens them.
// False (frame unchanged) for any other frame or without memory.
bool WidenToRgba(CFrame& frame);
// The destination becomes a packed 24-bit copy of a raw source of 8 bits (through the
// display palette), 16 bits (expanded), 24 bits or 32 bits (alpha dropped).
bool CopyToRgb24(CFrame& destination, const CFrame& source);

// The smallest rectangle (pixel coordinates) around the pixels of a raw frame that are
// not blank: alpha not 0 at 32 bits, a value not 0 at the other depths. Empty (all 0)
// when there is none.
void GetRawOpaqueBounds(const CFrame& frame, CIntRect& bounds);
// A raw 32-bit frame holds a pixel of non-zero alpha.
bool HasVisiblePixel(const CFrame& frame);
