/*
 * Checks DrawAntialiasedLine by drawing into canvases of 8, 16, 24 and 32 bits and reading the
 * pixels back. The exact cases gather the changed pixels with Lit and compare them with values
 * worked out by hand, while the edge and random cases mainly ask that nothing outside the frame
 * was written. Lines on 8-bit canvases also depend on the display palette, which is global state:
 * a test that sets it has to leave it empty again, because one case expects no palette at all.
 */
#include "blit/AntialiasedLine.h"

#include "blit/PixelBlends.h"
#include "graphics/frames/Color.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/PaletteFixtures.h"
#include "tests/graphics/RleFixtures.h"
#include "graphics/frames/RleRows.h"
#include "tests/support/PngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

const CColor kWhite(255, 255, 255, 255);

// The pixels of a canvas that are not `background`, as (x, y, value).
struct CLit
{
    int32_t m_X, m_Y;
    // The raw value in the canvas's own depth: a 565 word at 16 bits, three bytes at 24, a palette
    // index at 8.
    uint32_t m_Value;
    // Memberwise equality is what lets EXPECT_EQ compare whole vectors of these.
    bool operator==(const CLit&) const = default;
};

// Scans row by row, so the result is ordered by y and then x, and expected lists must use that
// order or be sorted first. A pixel drawn with exactly the background value is not reported.
std::vector<CLit> Lit(const CCanvas& canvas, uint32_t background = 0)
{
    std::vector<CLit> lit;
    for (int32_t y = 0; y < canvas.Height(); ++y)
        for (int32_t x = 0; x < canvas.Width(); ++x)
            if (canvas.Get(x, y) != background)
                lit.push_back({x, y, canvas.Get(x, y)});
    return lit;
}

TEST(AntialiasedLine, AHorizontalLineOnAPixelRowGivesItFullWeight)
{
    CCanvas canvas(16, 10, 16);
    canvas.Frame().DrawAntialiasedLine(0.0f, 5.0f, 10.0f, 5.0f, kWhite);
    // Eleven steps; full weight stops short of a brighter colour: 30, 62, 30.
    std::vector<CLit> expected;
    for (int32_t x = 0; x <= 10; ++x)
        expected.push_back({x, 5, (30u << 11) | (62u << 5) | 30u});
    EXPECT_EQ(Lit(canvas), expected);
    EXPECT_TRUE(canvas.CanariesIntact());
}

TEST(AntialiasedLine, ALineBetweenRowsSplitsEachStepBetweenThem)
{
    CCanvas canvas(16, 10, 24);
    // The fraction of y 5.5 is 128 of 256. The lower row gets that weight and the upper one 255 -
    // 128 = 127, so white gives 255 x 127 / 256 = 126 (0x7e) above and 255 x 128 / 256 = 127
    // (0x7f) below.
    canvas.Frame().DrawAntialiasedLine(2.0f, 5.5f, 4.0f, 5.5f, kWhite);
    // Row 5 by 127 / 256, row 6 by 128 / 256, truncated.
    const std::vector<CLit> expected = {{2, 5, 0x7e7e7e}, {3, 5, 0x7e7e7e}, {4, 5, 0x7e7e7e},
                                        {2, 6, 0x7f7f7f}, {3, 6, 0x7f7f7f}, {4, 6, 0x7f7f7f}};
    std::vector<CLit> lit = Lit(canvas);
    std::sort(lit.begin(), lit.end(), [](const CLit& a, const CLit& b) { return a.m_Y != b.m_Y ? a.m_Y < b.m_Y : a.m_X < b.m_X; });
    EXPECT_EQ(lit, expected);
}

TEST(AntialiasedLine, DiagonalsWalkAlongXAndOriginsMoveTheLine)
{
    CCanvas canvas(8, 8, 16);
    canvas.Frame().SetOrigin(-1, 0);
    canvas.Frame().DrawAntialiasedLine(1.0f, 0.0f, 6.0f, 5.0f, CColor(0, 0, 255, 255));
    // Hot-spot x 1 is pixel 2; each step puts full weight on (x, x - 2), none below.
    std::vector<CLit> expected;
    for (int32_t i = 0; i <= 5; ++i)
        expected.push_back({i + 2, i, Blend565(0, 0x001f, 255)});
    std::vector<CLit> lit = Lit(canvas);
    // One key is enough, since each step lights a single pixel and no x occurs twice.
    std::sort(lit.begin(), lit.end(), [](const CLit& a, const CLit& b) { return a.m_X < b.m_X; });
    EXPECT_EQ(lit, expected);
}

TEST(AntialiasedLine, SteepLinesSplitAcrossColumns)
{
    CCanvas canvas(10, 10, 24);
    canvas.Frame().DrawAntialiasedLine(4.25f, 1.0f, 4.25f, 3.0f, kWhite);
    // f = 64: column 4 by 191 / 256, column 5 by 64 / 256, on rows 1 to 3.
    for (int32_t y = 1; y <= 3; ++y) {
        // 255 x 191 / 256 = 190 (0xbe) and 255 x 64 / 256 = 63 (0x3f). The two weights add up to
        // 255, not 256.
        EXPECT_EQ(canvas.Get(4, y), 0xbebebeu) << y;
        EXPECT_EQ(canvas.Get(5, y), 0x3f3f3fu) << y;
    }
    EXPECT_EQ(Lit(canvas).size(), 6u);
}

TEST(AntialiasedLine, LinesAlongTheEdgesWriteNothingOutsideTheFrame)
{
    for (int32_t depth : {8, 16, 24}) {
        CColorTable palette;
        FillGreyPalette(palette);
        // Without a palette the 8-bit pass would draw nothing and fail the check for lit pixels
        // below.
        SetDisplayPalette(palette);
        CCanvas canvas(12, 6, depth);
        // Each line has one of its two rows or columns just outside the 12 x 6 frame: row 6, row
        // -1, column 12 and column -1. The inner one must still be drawn and the outer one
        // dropped.
        canvas.Frame().DrawAntialiasedLine(-3.0f, 5.5f, 20.0f, 5.7f, kWhite);
        canvas.Frame().DrawAntialiasedLine(0.3f, -0.5f, 11.9f, 0.4f, kWhite);
        canvas.Frame().DrawAntialiasedLine(11.6f, -2.0f, 11.6f, 9.0f, kWhite);
        canvas.Frame().DrawAntialiasedLine(-0.5f, 3.0f, -0.5f, 4.0f, kWhite);
        EXPECT_TRUE(canvas.CanariesIntact()) << depth;
        EXPECT_FALSE(Lit(canvas).empty()) << depth;
        // The palette outlives this test, so it is emptied for the tests that expect none.
        SetDisplayPalette(CColorTable());
    }
}

class AntialiasedLinePalette : public CColorTablesTest
{
};

TEST_F(AntialiasedLinePalette, EightBitLinesLieOnWholePixelsAndBlendPaletteColours)
{
    CColorTable palette;
    FillGreyPalette(palette);
    SetDisplayPalette(palette);
    CCanvas canvas(10, 10, 8);
    // A background other than 0 shows that the line blends with what is there, and lets Lit skip
    // the row 6 pixels that come back as 16.
    canvas.Fill(16);
    CColor white;
    white.FromPaletteIndex(255);
    canvas.Frame().DrawAntialiasedLine(1.0f, 5.5f, 3.0f, 5.5f, white);
    // The end points are cut to row 5: grey 16 + 239 x 255 / 256 = 254, back through
    // the 15-bit map (254 packs to 31, whose grey 248 is entry 248). Row 6 is blended
    // by weight 0, which maps grey 16 back onto itself.
    const std::vector<CLit> expected = {{1, 5, 248}, {2, 5, 248}, {3, 5, 248}};
    EXPECT_EQ(Lit(canvas, 16), expected);
}

TEST(AntialiasedLine, EightBitLinesWithoutAPaletteDrawNothing)
{
    CCanvas canvas(10, 10, 8);
    // Holds only while no earlier test has left a display palette set.
    canvas.Frame().DrawAntialiasedLine(1.0f, 5.0f, 8.0f, 5.0f, kWhite);
    EXPECT_TRUE(Lit(canvas).empty());
}

TEST(AntialiasedLine, OtherFramesAndDegenerateLinesAreHandled)
{
    CCanvas wide(6, 6, 32);
    wide.Frame().DrawAntialiasedLine(0.0f, 2.0f, 5.0f, 2.0f, kWhite);
    EXPECT_TRUE(Lit(wide).empty());

    CFrame rle;
    MakeTwoLayerFrame(rle, 4, 1, 16, {{Fill(4, 0x1234)}}, {});
    // The encoded stream is copied before the call, so the comparison proves that not one byte of
    // it was changed.
    const std::vector<uint8_t> before(rle.GetPixels(), rle.GetPixels() + RleStreamLength(rle.GetPixels()));
    rle.DrawAntialiasedLine(0.0f, 0.0f, 3.0f, 0.0f, kWhite);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), rle.GetPixels()));

    CCanvas canvas(8, 8, 16);
    // A line of no length is one step.
    canvas.Frame().DrawAntialiasedLine(3.0f, 3.0f, 3.0f, 3.0f, kWhite);
    EXPECT_EQ(Lit(canvas), (std::vector<CLit>{{3, 3, Blend565(0, 0xffff, 255)}}));
    // Non-finite end points draw nothing; far ones are held and clipped.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    CCanvas other(8, 8, 16);
    other.Frame().DrawAntialiasedLine(nan, 1.0f, 3.0f, 3.0f, kWhite);
    other.Frame().DrawAntialiasedLine(0.0f, inf, 3.0f, 3.0f, kWhite);
    EXPECT_TRUE(Lit(other).empty());
    // 1e30 and 3e9 both lie beyond the 32-bit integer range of about 2.1e9, so the end points must
    // be limited before they are converted. The line still has to cover row 2 from its first pixel
    // to its last.
    other.Frame().DrawAntialiasedLine(-1e30f, 2.0f, 1e30f, 2.0f, kWhite);
    other.Frame().DrawAntialiasedLine(4.0f, -3e9f, 4.0f, 3e9f, kWhite);
    EXPECT_EQ(other.Get(0, 2), Blend565(0, 0xffff, 255));
    EXPECT_EQ(other.Get(7, 2), Blend565(0, 0xffff, 255));
    EXPECT_EQ(other.Get(4, 7), Blend565(0, 0xffff, 255));
    EXPECT_TRUE(other.CanariesIntact());
}

TEST(AntialiasedLine, RandomLinesStayInsideTheirFrame)
{
    std::mt19937 random(99);
    // Near values fall in and around the 23 x 17 frame, so many lines cross an edge. Far ones,
    // used for every fifth line, test the clipping of very long lines.
    std::uniform_real_distribution<float> near(-30.0f, 60.0f);
    std::uniform_real_distribution<float> far(-1e9f, 1e9f);
    for (int32_t depth : {16, 24}) {
        CCanvas canvas(23, 17, depth);
        for (int32_t i = 0; i < 2000; ++i) {
            std::uniform_real_distribution<float>& d = (i % 5 == 0) ? far : near;
            // C++ leaves the order in which arguments are evaluated open, so the same seed may
            // give other lines with another compiler. The check below holds for whatever lines
            // come out.
            canvas.Frame().DrawAntialiasedLine(d(random), d(random), d(random), d(random),
                                               CColor(int(random() & 255), int(random() & 255), 255, 255));
        }
        EXPECT_TRUE(canvas.CanariesIntact()) << depth;
    }
}

TEST(AntialiasedLine, APictureOfAStar)
{
    CCanvas canvas(160, 120, 16);
    canvas.Fill(0x1082);
    for (int32_t i = 0; i < 24; ++i) {
        const float angle = float(i) * 3.14159265f / 12.0f;
        // Spokes 15 degrees apart cover both ways of walking a line in every direction: spoke 3
        // spans about 49 by 39 pixels and steps along x, spoke 6 is upright and steps along y.
        canvas.Frame().DrawAntialiasedLine(80.0f, 60.0f, 80.0f + 70.0f * std::cos(angle),
                                           60.0f + 55.0f * std::sin(angle), CColor(255, 230, 120, 255));
    }
    // Starts left of the canvas and ends right of it, so both ends are clipped.
    canvas.Frame().DrawAntialiasedLine(-20.0f, 118.6f, 200.0f, 100.2f, CColor(120, 200, 255, 255));
    EXPECT_TRUE(canvas.CanariesIntact());
    EXPECT_FALSE(ZmWriteTestPicture("antialiased-lines", canvas.Frame(), 3).empty());
}

} // namespace
