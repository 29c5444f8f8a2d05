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
