#pragma once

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

// Window coordinates stay in 32 bits however far out a window lies: sums and spans
// saturate instead of wrapping.
inline int32_t SaturateToInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
