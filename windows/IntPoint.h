#pragma once

#include <cstdint>

// A point of two signed 32-bit coordinates (screen points of the window toolkit).
struct CIntPoint
{
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const CIntPoint& other) const = default;
};
