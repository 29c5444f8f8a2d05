#pragma once

// The menu the fake library shows: four columns and two rows of cells in colours that
// every buffer mode holds exactly (each channel 0 or 255), and square marks where the
// pointer went, in the complement of the colour under them.

#include <cstdint>

// 0xRRGGBB of the cells, row after row.
constexpr uint32_t kFakeCellColours[8] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                          0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// The side of the square a pointer move marks, from the pointer position right and down.
constexpr int32_t kFakeMarkSide = 2;

constexpr uint32_t FakePatternColour(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const int32_t column = x * 4 / width;
    const int32_t row = y * 2 / height;
    return kFakeCellColours[row * 4 + column];
}

constexpr uint32_t FakeMarkColour(uint32_t under) { return ~under & 0xFFFFFF; }
