/*
 * Checks that a colour keeps its components, packed forms, flags and palette index in step, and
 * that RGB and HSL convert both ways. The flags steer the index: a colour marked as set from RGBA
 * is searched in the default palette, an unmarked one in the display palette if there is one. The
 * palettes are shared state, so each palette test fills the ones it needs before asking for an
 * index.
 */
#include "graphics/frames/Color.h"

#include "blit/PixelPacking.h"
#include "tests/graphics/PaletteFixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(Color, SetRgbaFillsEveryForm)
{
    CColor color;
    EXPECT_EQ(color.m_Flags, 0u);
    color.SetRgba(63, 154, 255, 24);
    EXPECT_EQ(color.GetValue(), 0x183f9affu);
    EXPECT_EQ(color.m_Rgb24[0], 255);
    EXPECT_EQ(color.m_Rgb24[1], 154);
    EXPECT_EQ(color.m_Rgb24[2], 63);
    EXPECT_EQ(color.GetRgb24Value(), 0x3f9affu);
    EXPECT_EQ(color.m_Rgb565, Rgb565Index(63, 154, 255));
    EXPECT_EQ(color.m_Flags, CColor::kSetFromRgba);

    // Components keep their low byte: 257 becomes 1, -1 and 0x1ff become 255. The call also clears
    // the mark left by SetRgba above.
    color.SetRgbaNoMark(256 + 1, -1, 0x1ff, 255);
    EXPECT_EQ(color.m_Red, 1);
    EXPECT_EQ(color.m_Green, 255);
    EXPECT_EQ(color.m_Blue, 255);
    EXPECT_EQ(color.m_Flags, 0u);

    const CColor constructed(1, 2, 3, 4);
    EXPECT_EQ(constructed.GetValue(), 0x04010203u);
    EXPECT_EQ(constructed.m_Flags, CColor::kSetFromRgba);
}

using ColorPaletteIndex = CColorTablesTest;

TEST_F(ColorPaletteIndex, FromAnEmptyDisplayPaletteIsBlack)
{
    CColor color(9, 9, 9, 9);
    color.FromPaletteIndex(77);
    EXPECT_EQ(color.GetValue(), 0xff000000u);
    // The index is kept as given, although the palette had no entry to read.
    EXPECT_EQ(color.m_PaletteIndex, 77);
    EXPECT_EQ(color.m_Flags, CColor::kSetFromRgba | CColor::kPaletteIndexValid);
}

TEST_F(ColorPaletteIndex, FromPaletteIndexReadsTheEntryExactly)
{
    CColorTable palette;
    FillRandomPalette(palette, 11);
    SetDisplayPalette(palette);
    for (int32_t i = 0; i < 256; ++i) {
        CColor color;
        color.FromPaletteIndex(uint8_t(i));
        uint8_t r, g, b;
        palette.GetPaletteEntry(i, r, g, b);
        EXPECT_EQ(color.m_Red, r);
        EXPECT_EQ(color.m_Green, g);
        EXPECT_EQ(color.m_Blue, b);
        EXPECT_EQ(color.m_Alpha, 255);
        // The index must be the one given and not the result of a search, which could land on an
        // equal colour elsewhere.
        EXPECT_EQ(color.GetPaletteIndex(), i);
    }
}

TEST_F(ColorPaletteIndex, ExplicitColoursSearchTheDefaultPalette)
{
    CColorTable display;
    FillGreyPalette(display);
    // The same green stands at 7 here and at 200 in the default palette, so the index found tells
    // which palette was searched.
    display.SetPaletteEntry(7, 10, 200, 30);
    display.SetPaletteEntry(0, 11, 201, 31);
    SetDisplayPalette(display);
    FillGreyPalette(g_DefaultPalette);
    g_DefaultPalette.SetPaletteEntry(200, 10, 200, 30);

    CColor explicitColor(10, 200, 30, 255);
    EXPECT_EQ(explicitColor.UpdatePaletteIndex(), 200);
    EXPECT_TRUE(explicitColor.m_Flags & CColor::kPaletteIndexValid);

    // A colour not set from RGBA searches the display palette, never its entry 0.
    CColor unmarked;
    // Entry 0 matches exactly, yet 7, one step off in each channel, is the answer.
    unmarked.SetRgbaNoMark(11, 201, 31, 255);
    EXPECT_EQ(unmarked.GetPaletteIndex(), 7);
}

TEST_F(ColorPaletteIndex, WithoutADisplayPaletteTheDefaultPaletteIsSearched)
{
    FillGreyPalette(g_DefaultPalette);
    CColor unmarked;
    unmarked.SetRgbaNoMark(0, 0, 0, 255);
    // Unlike in the display palette, entry 0 can be found here.
    EXPECT_EQ(unmarked.UpdatePaletteIndex(), 0);
    g_DefaultPalette.SetKind(CColorTable::kKindNone);
    unmarked.SetRgbaNoMark(90, 90, 90, 255);
    EXPECT_EQ(unmarked.UpdatePaletteIndex(), 0);
}

TEST_F(ColorPaletteIndex, AChangedColourFindsItsIndexAgain)
{
    FillGreyPalette(g_DefaultPalette);
    CColor color(40, 40, 40, 255);
    EXPECT_EQ(color.GetPaletteIndex(), 40);
    // The new value must drop the stored index, or 40 would be returned again.
    color.SetRgba(90, 90, 90, 255);
    EXPECT_EQ(color.GetPaletteIndex(), 90);
}

struct CHslCase
{
    float m_Rgb[3];
    float m_Hsl[3];
};

TEST(ColorSpace, RgbAndHslConvertBothWays)
{
    // For (0.25, 0.5, 0) the extremes are 0.5 and 0, so lightness is 0.25, saturation 1 and hue 60
    // * (2 - 0.5) = 90 degrees. Grey has no hue and gives 0.
    const CHslCase cases[] = {
        {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.5f}},   {{0.0f, 1.0f, 0.0f}, {120.0f, 1.0f, 0.5f}},
        {{0.0f, 0.0f, 1.0f}, {240.0f, 1.0f, 0.5f}}, {{1.0f, 0.0f, 1.0f}, {300.0f, 1.0f, 0.5f}},
        {{0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.5f}},   {{1.0f, 0.5f, 0.5f}, {0.0f, 1.0f, 0.75f}},
        {{0.25f, 0.5f, 0.0f}, {90.0f, 1.0f, 0.25f}},
    };
    for (const CHslCase& c : cases) {
        float h, s, l;
        RgbToHsl(c.m_Rgb[0], c.m_Rgb[1], c.m_Rgb[2], h, s, l);
        EXPECT_FLOAT_EQ(h, c.m_Hsl[0]);
        EXPECT_FLOAT_EQ(s, c.m_Hsl[1]);
        EXPECT_FLOAT_EQ(l, c.m_Hsl[2]);
        float r, g, b;
        // Starts from the table's HSL and not from the values just computed, so an error in one
        // direction cannot cancel one in the other.
        HslToRgb(c.m_Hsl[0], c.m_Hsl[1], c.m_Hsl[2], r, g, b);
        EXPECT_NEAR(r, c.m_Rgb[0], 1e-6f);
        EXPECT_NEAR(g, c.m_Rgb[1], 1e-6f);
        EXPECT_NEAR(b, c.m_Rgb[2], 1e-6f);
    }
}

} // namespace
