/*
 * Checks what a frame answers about its own pixels: the value, colour and hit at one point, the
 * bounds of the set pixels, and whether anything is set. Point queries take hot-spot coordinates,
 * so the origin is subtracted to reach a pixel, while the canvas helpers write by column and row.
 * Raw frames are read straight from their buffer. Run-length frames have their packets walked
 * along the row, layer by layer or plane by plane, and answer a value of all ones for a covered
 * pixel instead of its colour.
 */
#include "graphics/frames/Frame.h"

#include "blit/PixelPacking.h"
#include "graphics/frames/Color.h"
#include "graphics/frames/IntRect.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/PaletteFixtures.h"
#include "tests/graphics/RleFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Compares channel by channel with EXPECT, so one wrong colour reports all its wrong channels. The
// failure line lies in here, not in the calling test.
void ExpectColor(const CColor& color, int red, int green, int blue, int alpha)
{
    EXPECT_EQ(color.m_Red, red);
    EXPECT_EQ(color.m_Green, green);
    EXPECT_EQ(color.m_Blue, blue);
    EXPECT_EQ(color.m_Alpha, alpha);
}

TEST(FramePixelQueries, RawPixelsAnswerTheirValueAndColour)
{
    // In 0x5800 the red field is 11 of 31 and must come out as 91, where repeating its top bits
    // would give 90. Formats without an alpha channel answer alpha 255.
    const struct
    {
        int32_t m_Depth;
        uint32_t m_Value;
        int m_Red, m_Green, m_Blue, m_Alpha;
    } cases[] = {
        {16, 0xffff, 255, 255, 255, 255},
        {16, 0x5800, 91, 0, 0, 255},
        {24, 0x102030, 0x10, 0x20, 0x30, 255},
        {32, 0x80102030, 0x10, 0x20, 0x30, 0x80},
    };
    for (const auto& c : cases) {
        CCanvas canvas(3, 2, c.m_Depth);
        canvas.Frame().SetOrigin(-1, -1);
        // Column 2, row 1 is hot-spot (1, 0) under the origin (-1, -1).
        canvas.Set(2, 1, c.m_Value);
        EXPECT_EQ(canvas.Frame().GetPixelValue(1, 0), c.m_Value) << c.m_Depth;
        CColor color;
        EXPECT_TRUE(canvas.Frame().GetPixelColor(1, 0, color));
        ExpectColor(color, c.m_Red, c.m_Green, c.m_Blue, c.m_Alpha);
        EXPECT_TRUE(canvas.Frame().HitTest(1, 0));
        // Hot-spot (0, 0) is pixel (1, 1): inside the frame but still 0, and a raw pixel of 0 is
        // no hit.
        EXPECT_FALSE(canvas.Frame().HitTest(0, 0));
        // Outside: 0, no hit, and the colour (0, 0, 0, 0).
        EXPECT_EQ(canvas.Frame().GetPixelValue(2, 0), 0u);
        // Column -1 and, below, row 2 are each one step outside. The colour still holds the last
        // answer, so the zeros must be written by the failing call.
        EXPECT_FALSE(canvas.Frame().HitTest(-2, 0));
        EXPECT_FALSE(canvas.Frame().GetPixelColor(0, 1, color));
        ExpectColor(color, 0, 0, 0, 0);
    }
}

// The hit test on raw pixels ignores what alpha means: 0x00ffffff has alpha 0 and is hit all the
// same. GetOpaqueBounds and IsNotBlank judge the same pixel by its alpha and pass over it.
TEST(FramePixelQueries, ARaw32BitPixelIsHitUnlessAllFourBytesAreZero)
{
    CCanvas canvas(2, 1, 32);
    canvas.Set(1, 0, 0x00ffffff);
    EXPECT_FALSE(canvas.Frame().HitTest(0, 0));
    EXPECT_TRUE(canvas.Frame().HitTest(1, 0));
}

TEST(FramePixelQueries, AFrameWithoutPixelsAnswersNothing)
{
    CFrame frame;
    // Starts non-zero so that the zeros expected below can only come from the failed query.
    CColor color(1, 2, 3, 4);
    EXPECT_EQ(frame.GetPixelValue(0, 0), 0u);
    EXPECT_FALSE(frame.HitTest(0, 0));
    EXPECT_FALSE(frame.GetPixelColor(0, 0, color));
    ExpectColor(color, 0, 0, 0, 0);
}

// Two-layer 16-bit rows of width 8: opaque: literal A B, skip 6; alpha layer: skip 2,
// fill of 2 with alpha 100, literal of 2 with alphas 30 and 0, skip 2.
class TwoLayerQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MakeTwoLayerFrame(m_Frame, 8, 1, 16, {{Literal({0xf800, 0x07e0}), Skip(6)}},
                          {{Skip(2), Fill(2, 0x001f, 100), Literal({0xffff, 0x1234}, {30, 0}), Skip(2)}});
        m_Frame.SetOrigin(-4, 0);
    }
    CFrame m_Frame;
};

// Column 5 has alpha 0 and is still hit, because coverage by a packet decides and not the alpha
// byte. Columns 6 and 7 are skipped in both layers.
TEST_F(TwoLayerQueries, HitsEndWithTheLastCoveredPixel)
{
    const bool expected[] = {true, true, true, true, true, true, false, false};
    for (int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(m_Frame.HitTest(x - 4, 0), expected[x]) << x;
        EXPECT_EQ(m_Frame.GetPixelValue(x - 4, 0), expected[x] ? 0xffffffffu : 0u) << x;
    }
}

TEST_F(TwoLayerQueries, ColoursComeFromTheOpaqueLayerOrWithTheAlphaByteFromTheAlphaLayer)
{
    CColor color;
    ASSERT_TRUE(m_Frame.GetPixelColor(-4, 0, color));
    ExpectColor(color, 255, 0, 0, 255);
    ASSERT_TRUE(m_Frame.GetPixelColor(-3, 0, color));
    ExpectColor(color, 0, 255, 0, 255);
    // Both pixels of the fill have its value and its one alpha byte.
    for (int32_t x : {-2, -1}) {
        ASSERT_TRUE(m_Frame.GetPixelColor(x, 0, color));
        ExpectColor(color, 0, 0, 255, 100);
    }
    // The literal's alpha bytes follow the fill's one.
    ASSERT_TRUE(m_Frame.GetPixelColor(0, 0, color));
    ExpectColor(color, 255, 255, 255, 30);
    // Column 5 is stored as 0x1234 with alpha 0, yet its colour comes back as all zeros. The
    // uncovered column 7 gives the same answer, also with true, so only HitTest tells the two
    // apart.
    ASSERT_TRUE(m_Frame.GetPixelColor(1, 0, color));
    ExpectColor(color, 0, 0, 0, 0);
    ASSERT_TRUE(m_Frame.GetPixelColor(3, 0, color));
    ExpectColor(color, 0, 0, 0, 0);
}

TEST(FramePixelQueries, TwentyFourBitTwoLayerFramesAreHitAndRead)
{
    CFrame frame;
    // The layers cover different columns: the opaque one column 1, the alpha one column 0.
    MakeTwoLayerFrame(frame, 3, 1, 24, {{Skip(1), Fill(1, 0x102030), Skip(1)}}, {{Literal({0x405060}, {9}), Skip(2)}});
    EXPECT_TRUE(frame.HitTest(0, 0));
    EXPECT_TRUE(frame.HitTest(1, 0));
    EXPECT_FALSE(frame.HitTest(2, 0));
    CColor color;
    ASSERT_TRUE(frame.GetPixelColor(0, 0, color));
    ExpectColor(color, 0x40, 0x50, 0x60, 9);
    ASSERT_TRUE(frame.GetPixelColor(1, 0, color));
    ExpectColor(color, 0x10, 0x20, 0x30, 255);
}

using FivePlaneQueries = CColorTablesTest;

TEST_F(FivePlaneQueries, TheFirstPlaneWithANonZeroIndexGivesTheColour)
{
    CColorTable palette;
    // Red is the index and green its complement, so the colour shows which index was picked: 17
    // gives (17, 238, 7).
    FillPalette(palette, [](int i, int& r, int& g, int& b) { r = i, g = 255 - i, b = 7; });
    SetDisplayPalette(palette);
    // Plane 0 holds index 0 at column 0 and 5 at column 1; plane 2 holds 17 at columns
    // 0 and 2; the other planes nothing.
    std::vector<CRleRow> planes[5];
    // Index 0 at column 0 is a written pixel, yet it does not end the search, which goes on to the
    // 17 in plane 2.
    planes[0] = {{Literal({0, 5}), Skip(2)}};
    planes[2] = {{Fill(1, 17), Skip(1), Fill(1, 17), Skip(1)}};
    CFrame frame;
    MakeFivePlaneFrame(frame, 4, 1, planes);
    CColor color;
    ASSERT_TRUE(frame.GetPixelColor(0, 0, color));
    ExpectColor(color, 17, 238, 7, 255);
    ASSERT_TRUE(frame.GetPixelColor(1, 0, color));
    ExpectColor(color, 5, 250, 7, 255);
    ASSERT_TRUE(frame.GetPixelColor(2, 0, color));
    ExpectColor(color, 17, 238, 7, 255);
    // Covered by nothing: index 0, still true.
    ASSERT_TRUE(frame.GetPixelColor(3, 0, color));
    EXPECT_EQ(color.GetPaletteIndex(), 0);
    const bool hits[] = {true, true, true, false};
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(frame.HitTest(x, 0), hits[x]) << x;
        EXPECT_EQ(frame.GetPixelValue(x, 0), hits[x] ? 0xffffffffu : 0u) << x;
    }
}

// Packets of length 0 never advance the column, so the walk has to end with the packets and not
// with the row's width. In row 1 even column 0 is not hit, although it is not among the pixels cut
// off: the literal is refused as a whole.
TEST(FramePixelQueries, DamagedRowsAnswerNotCovered)
{
    // Row 0 has only packets of length 0; row 1 a literal whose last pixels are cut
    // off by the stream's end.
    CRleStream stream = WriteColorStream({{Skip(0), Literal({}), Fill(0, 5), Skip(0)}, {Literal({1, 2, 3, 4})}}, 2);
    CutStream(stream, 3);
    CFrame frame;
    StartRleFrame(frame, 4, 2, 16, kFrameRleAlphaLayer);
    InstallPlane(frame, 0, stream);
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_FALSE(frame.HitTest(x, 0)) << x;
        EXPECT_FALSE(frame.HitTest(x, 1)) << x;
    }
}

TEST(FramePixelQueries, OpaqueBoundsHoldEverySetPixel)
{
    CCanvas canvas(10, 10, 8);
    // Starts as a non-zero rectangle, so an empty frame must overwrite it.
    CIntRect bounds{1, 1, 1, 1};
    canvas.Frame().GetOpaqueBounds(bounds);
    EXPECT_EQ(bounds, (CIntRect{0, 0, 0, 0}));
    canvas.Set(3, 7, 1);
    canvas.Frame().GetOpaqueBounds(bounds);
    // Right and bottom are exclusive: the single pixel (3, 7) gives 3 to 4 and 7 to 8.
    EXPECT_EQ(bounds, (CIntRect{3, 7, 4, 8}));
    canvas.Set(8, 2, 9);
    canvas.Frame().GetOpaqueBounds(bounds);
    EXPECT_EQ(bounds, (CIntRect{3, 2, 9, 8}));

    // 32-bit pixels count by their alpha.
    CCanvas wide(4, 4, 32);
    wide.Set(0, 0, 0x00ffffff);
    wide.Set(2, 3, 0x01000000);
    wide.Frame().GetOpaqueBounds(bounds);
    EXPECT_EQ(bounds, (CIntRect{2, 3, 3, 4}));
}

TEST(FramePixelQueries, BlankFramesHaveNoSetPixel)
{
    CCanvas bytes(4, 4, 8);
    EXPECT_FALSE(bytes.Frame().IsNotBlank());
    // The last pixel of the last row, which a scan that stops early would miss.
    bytes.Set(3, 3, 1);
    EXPECT_TRUE(bytes.Frame().IsNotBlank());
    CCanvas wide(4, 4, 32);
    wide.Fill(0x00ffffff);
    EXPECT_FALSE(wide.Frame().IsNotBlank());
    wide.Set(1, 2, 0x01000000);
    EXPECT_TRUE(wide.Frame().IsNotBlank());
    CCanvas colours(2, 2, 24);
    // One non-zero byte of the three, here green, is enough.
    colours.Set(1, 1, 0x000100);
    EXPECT_TRUE(colours.Frame().IsNotBlank());
}

} // namespace
