#pragma once

#include "graphics/frames/IntRect.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// A point of two signed 32-bit coordinates (screen points of the window toolkit).
struct CIntPoint
{
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const CIntPoint& other) const = default;
};

// Whether the point lies in the rectangle, whose right and bottom edges are outside.
inline bool Contains(const CIntRect& rect, CIntPoint point)
{
    return point.x >= rect.left && point.y >= rect.top && point.x < rect.right && point.y < rect.bottom;
}

// Window coordinates stay in 32 bits however far out a window lies: sums and spans
// saturate instead of wrapping.
inline int32_t SaturateToInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Toward zero into 32 bits, saturated, and 0 for a value that is no number: a float
// is never converted where it cannot be.
inline int32_t TruncateToInt32(double value)
{
    if (value != value)
        return 0;
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// Half of a span, rounded down (toward minus infinity, unlike the division operator):
// what centring uses, so a picture larger than its window centres symmetrically.
inline int32_t FloorHalf(int32_t value) { return value >= 0 ? value / 2 : -int32_t((uint32_t(-int64_t(value)) + 1) / 2); }
