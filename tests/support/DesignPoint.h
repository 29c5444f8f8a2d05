#pragma once

// The menus are designed at 1024 x 768 and scaled uniformly into the game's window,
// centred along the axis with room to spare, as a session lays them out.

#include <cstdint>

struct CWindowPoint
{
    int32_t m_X = 0;
    int32_t m_Y = 0;
};

// Where the point (x, y) of the design lies in a window of width x height.
inline CWindowPoint DesignPointInWindow(int32_t width, int32_t height, int32_t x, int32_t y)
{
    const bool heightDecides = double(width) / double(height) >= double(1.3333334f);
    const float scale = heightDecides ? float(height) * 0.0013020834f : float(width) * 0.0009765625f;
    const int32_t left = heightDecides ? (width - int32_t(1024.0f * scale)) / 2 : 0;
    const int32_t top = heightDecides ? 0 : (height - int32_t(768.0f * scale)) / 2;
    return {left + int32_t(float(x) * scale), top + int32_t(float(y) * scale)};
}
