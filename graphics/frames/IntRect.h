#pragma once

#include <cstdint>

// A rectangle of four signed 32-bit edges; right and bottom are exclusive, so it is
// empty when right <= left or bottom <= top.
struct CIntRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t GetWidth() const { return right - left; }
    int32_t GetHeight() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    void Offset(int32_t dx, int32_t dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    bool operator==(const CIntRect& other) const = default;
};

// The same four edges as single-precision floats (anti-aliased lines through proxies).
struct CFloatRect
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    bool operator==(const CFloatRect& other) const = default;
};

// Clips the destination to the clip rectangle and moves the matching edge of the
// source by the same amount, edge by edge (top, bottom, left, right); false as soon as
// the destination has become empty. Emptiness is only tested after an edge moved.
bool ClipBlitRects(const CIntRect& clip, CIntRect& source, CIntRect& destination);

// The same edge order and early false, applied to the rectangle alone.
bool IntersectRects(const CIntRect& clip, CIntRect& rect);

// Cohen-Sutherland clipping of a line to the rectangle. The end points are written
// back only when the clipped line lies inside; false when nothing of it is visible.
bool ClipLine(const CIntRect& rect, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);
// The float form keeps its intersections unrounded and rejects a line with a NaN end.
bool ClipLineFloat(const CFloatRect& rect, float& x0, float& y0, float& x1, float& y1);
