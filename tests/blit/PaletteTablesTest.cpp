#include "blit/PaletteTables.h"

#include "blit/PixelPacking.h"
#include "graphics/frames/ColorTable.h"
#include "tests/graphics/PaletteFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using PaletteTables = CColorTablesTest;

TEST_F(PaletteTables, EmptyUntilADisplayPaletteIsSet)
{
    EXPECT_EQ(GetDisplayPalette(), &g_DisplayPalette);
    EXPECT_FALSE(GetDisplayPalette()->HasData());
    EXPECT_FALSE(g_BlendTableA.HasData());
    EXPECT_FALSE(g_BlendTableB.HasData());
    EXPECT_FALSE(g_Rgb555InverseMap.HasData());
    for (uint32_t entry : g_PaletteRgb565)
        EXPECT_EQ(entry, 0u);
}

TEST_F(PaletteTables, SettingThePaletteRebuildsWhatDerivesFromIt)
{
    CColorTable palette;
    FillRandomPalette(palette, 8);
    SetDisplayPalette(palette);
    ASSERT_TRUE(GetDisplayPalette()->HasData());
    EXPECT_EQ(std::memcmp(GetDisplayPalette()->GetData(), palette.GetData(), 768), 0);

    const CPaletteChannels channels(palette);
    for (uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(g_PaletteRgb565[i],
                  Rgb565Index(uint32_t(channels.m_Red[i]), uint32_t(channels.m_Green[i]), uint32_t(channels.m_Blue[i])));

    // The 15-bit map: the entry (never 0) nearest the colour the value packs.
    ASSERT_EQ(g_Rgb555InverseMap.GetKind(), CColorTable::kKindRgb555Map);
    for (uint32_t k = 0; k < 32768; k += 37)
        ASSERT_EQ(g_Rgb555InverseMap.GetData()[k],
                  channels.FindNearest(int((k >> 10) * 8), int(((k >> 5) & 31) * 8), int((k & 31) * 8), 1, 256));

    // Blend table entries: the entry nearest the mix of the two colours, in fifths.
    ASSERT_EQ(g_BlendTableA.GetKind(), CColorTable::kKindBlend);
    ASSERT_EQ(g_BlendTableB.GetKind(), CColorTable::kKindBlend);
    for (uint32_t x = 0; x < 256; x += 17) {
        for (uint32_t y = 0; y < 256; y += 13) {
            const auto mix = [&](const int32_t* c, int first) { return (c[x] * first + c[y] * (5 - first) + 2) / 5; };
            EXPECT_EQ(g_BlendTableA.GetData()[x * 256 + y],
                      channels.FindNearest(mix(channels.m_Red, 1), mix(channels.m_Green, 1), mix(channels.m_Blue, 1), 1, 256));
            EXPECT_EQ(g_BlendTableB.GetData()[x * 256 + y],
                      channels.FindNearest(mix(channels.m_Red, 2), mix(channels.m_Green, 2), mix(channels.m_Blue, 2), 1, 256));
        }
    }
}

TEST_F(PaletteTables, BlendTablesWeighTheSourceByItsBand)
{
    // Greys: the mix of two greys is a grey, so the table holds the mixed value.
    CColorTable greys;
    FillGreyPalette(greys);
    SetDisplayPalette(greys);
    const uint8_t* a = g_BlendTableA.GetData();
    const uint8_t* b = g_BlendTableB.GetData();
    // Destination 0, source 250: plane 1 (A, destination first) shows 4/5 of the source,
    // plane 2 (B) 3/5, plane 3 (B, source first) 2/5, plane 4 (A, source first) 1/5.
    EXPECT_EQ(a[0 * 256 + 250], 200);
    EXPECT_EQ(b[0 * 256 + 250], 150);
    EXPECT_EQ(b[250 * 256 + 0], 100);
    EXPECT_EQ(a[250 * 256 + 0], 50);
    // Entry 0 is never chosen.
    EXPECT_EQ(a[0], 1);
}

TEST_F(PaletteTables, AnEmptyPaletteEmptiesTheTables)
{
    CColorTable palette;
    FillGreyPalette(palette);
    SetDisplayPalette(palette);
    SetDisplayPalette(CColorTable());
    EXPECT_FALSE(GetDisplayPalette()->HasData());
    EXPECT_FALSE(g_BlendTableA.HasData());
    EXPECT_FALSE(g_Rgb555InverseMap.HasData());
    EXPECT_EQ(g_PaletteRgb565[255], 0u);

    // The display palette itself, changed in place, can be passed to rebuild.
    FillGreyPalette(g_DisplayPalette);
    SetDisplayPalette(g_DisplayPalette);
    EXPECT_EQ(g_PaletteRgb565[255], 0xffffu);
}

} // namespace
