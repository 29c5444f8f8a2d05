#pragma once

#include "blit/PaletteTables.h"
#include "graphics/frames/ColorTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

// Palette i -> (red, green, blue) made by the function.
template <typename F>
void FillPalette(CColorTable& palette, F colorOf)
{
    palette.SetKind(CColorTable::kKindPalette);
    for (int32_t i = 0; i < 256; ++i) {
        int red = 0, green = 0, blue = 0;
        colorOf(i, red, green, blue);
        palette.SetPaletteEntry(i, red, green, blue);
    }
}

inline void FillGreyPalette(CColorTable& palette)
{
    FillPalette(palette, [](int i, int& r, int& g, int& b) { r = g = b = i; });
}

inline void FillRandomPalette(CColorTable& palette, uint32_t seed)
{
    std::mt19937 random(seed);
    FillPalette(palette, [&](int, int& r, int& g, int& b) {
        r = int(random() & 255);
        g = int(random() & 255);
        b = int(random() & 255);
    });
}

// Display palettes of an 8-bit display: a 6 x 6 x 6 colour cube.
inline void FillCubePalette(CColorTable& palette)
{
    FillPalette(palette, [](int i, int& r, int& g, int& b) {
        const int k = i < 216 ? i : 215;
        r = (k % 6) * 51;
        g = (k / 6 % 6) * 51;
        b = (k / 36) * 51;
    });
}

// The display palette and the default palette become the cube (CColorTablesTest
// empties them again).
inline void UseCubePalettes()
{
    CColorTable cube;
    FillCubePalette(cube);
    SetDisplayPalette(cube);
    FillCubePalette(g_DefaultPalette);
}

// Tests that fill the process-wide colour tables leave them empty again.
class CColorTablesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        const CColorTable empty;
        SetDisplayPalette(empty);
        g_DefaultPalette.SetKind(CColorTable::kKindNone);
        g_Rgb565InverseMap.SetKind(CColorTable::kKindNone);
    }
};
