/*
 * Draws small 16-bit sources onto canvases and copies frames, then checks single pixels by value.
 * NumberedSource gives each pixel a number that tells where it came from, so a shifted or badly
 * clipped result shows up as a wrong number. The draw tests cover origins, clipping and refusal;
 * the copy tests cover whole frames, rectangles partly outside the source, run-length sources and
 * a frame copied onto itself.
 */
#include "graphics/frames/Frame.h"

#include "blit/BlitType.h"
#include "blit/NormalBlitType.h"
#include "blit/TransparentMaskBlitType.h"
#include "graphics/frames/IntRect.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/PaletteFixtures.h"
#include "tests/graphics/RleFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A source whose pixel (x, y) is 1 + x + 10 y.
void NumberedSource(CFrame& frame, int32_t width, int32_t height)
{
    frame.Create(width, height, 16);
    // Rows lie back to back at two bytes a pixel. Numbers start at 1, so 0 can stand for "not
    // drawn", and they stay distinct only up to a width of 10.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            P16::Store(frame.GetPixels() + 2 * (y * width + x), uint32_t(1 + x + 10 * y));
}

TEST(FrameDraw, DrawFrameAtPutsTheSourcesHotSpotOnThePoint)
{
    CFrame source;
    NumberedSource(source, 2, 2);
    source.SetOrigin(-8, -8);
    CCanvas canvas(100, 100, 16);
    // A frame's origin is the hot-spot of its top left pixel. The source lands at 100 - 8 = 92,
    // and pixel 0 of the canvas is hot-spot -5, hence 92 + 5 = 97.
    canvas.Frame().SetOrigin(-5, -5);
    ASSERT_TRUE(canvas.Frame().DrawFrameAt(&source, 100, 100, &GetNormalBlitType()));
    // Hot-spot (92, 92) is pixel (97, 97) of the canvas.
    EXPECT_EQ(canvas.Get(97, 97), 1u);
    EXPECT_EQ(canvas.Get(98, 98), 12u);
    EXPECT_EQ(canvas.Get(96, 96), 0u);
}

// A numbered source drawn between two rectangles onto a canvas of one fill: both
// rectangles are cut to what lies inside the source, the destination and each other's
// size.
struct CClipCase
{
    const char* name;
    int32_t sourceWidth, sourceHeight, canvasWidth, canvasHeight;
    CIntRect sourceRect, destinationRect;
    bool drawn;
    CIntRect sourceAfter, destinationAfter; // when drawn
};

// Clipping one rectangle has to move the other by the same amount. In the second case the source
// starts at -2 and is cut to 0, so the destination's left edge goes from 10 to 12; the right edges
// shrink from 6 to 4 and from 18 to 16. Right and bottom edges are exclusive.
TEST(FrameDraw, RectanglesAreClippedToTheSourceTheDestinationAndEachOther)
{
    // The routines read the whole source rectangle; one reaching past the source frame
    // would make them read outside its pixels.
    const CClipCase cases[] = {
        {"a source half outside", 4, 2, 6, 2, {0, 0, 4, 2}, {4, 0, 8, 2}, true, {0, 0, 2, 2}, {4, 0, 6, 2}},
        {"a source rectangle past the source", 4, 4, 20, 20, {-2, -2, 6, 6}, {10, 10, 18, 18}, true, {0, 0, 4, 4},
         {12, 12, 16, 16}},
        {"rectangles of different sizes", 4, 4, 8, 8, {0, 0, 4, 4}, {0, 0, 2, 8}, true, {0, 0, 2, 4}, {0, 0, 2, 4}},
        {"a destination outside the canvas", 2, 2, 4, 4, {0, 0, 2, 2}, {10, 10, 12, 12}, false, {}, {}},
        {"a source rectangle outside the source", 2, 2, 4, 4, {5, 5, 7, 7}, {0, 0, 2, 2}, false, {}, {}},
        {"empty rectangles", 2, 2, 4, 4, {0, 0, 0, 2}, {0, 0, 0, 2}, false, {}, {}},
    };
    for (const CClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFrame source;
        NumberedSource(source, c.sourceWidth, c.sourceHeight);
        CCanvas canvas(c.canvasWidth, c.canvasHeight, 16);
        // The fill is far above the largest number a source here can hold (1 + 3 + 30 = 34), so an
        // untouched pixel cannot pass for a drawn one.
        canvas.Fill(0x5555);
        // Draw writes the clipped rectangles back through its arguments, so each case hands over
        // copies.
        CIntRect sourceRect = c.sourceRect, destinationRect = c.destinationRect;
        ASSERT_EQ(canvas.Frame().Draw(&source, sourceRect, destinationRect, &GetNormalBlitType()), c.drawn);
        if (c.drawn) {
            EXPECT_EQ(sourceRect, c.sourceAfter);
            EXPECT_EQ(destinationRect, c.destinationAfter);
        }
        const CIntRect& drawn = c.destinationAfter;
        for (int32_t y = 0; y < c.canvasHeight; ++y) {
            for (int32_t x = 0; x < c.canvasWidth; ++x) {
                const bool inside = c.drawn && x >= drawn.left && x < drawn.right && y >= drawn.top &&
                                    y < drawn.bottom;
                // Maps a canvas pixel back to its source pixel. In the second case (13, 12) gives
                // 13 - 12 + 0 = 1 and 0, so the value must be 2. Where nothing is drawn the result
                // is ignored.
                const int32_t sx = x - drawn.left + c.sourceAfter.left, sy = y - drawn.top + c.sourceAfter.top;
                EXPECT_EQ(canvas.Get(x, y), inside ? uint32_t(1 + sx + 10 * sy) : 0x5555u) << x << "," << y;
            }
        }
        EXPECT_TRUE(canvas.CanariesIntact());
    }
}

TEST(FrameDraw, NothingIsDrawnIntoAFrameWithoutPixels)
{
    CFrame source;
    NumberedSource(source, 2, 2);
    CFrame empty;
    CIntRect sourceRect{0, 0, 2, 2}, destinationRect{0, 0, 2, 2};
    EXPECT_FALSE(empty.Draw(&source, sourceRect, destinationRect, &GetNormalBlitType()));
}

TEST(FrameDraw, ARunLengthSourceWithoutAnOpaqueLayerStillDraws)
{
    CFrame source;
    // The first layer has no rows at all; the second is a single run of two opaque white pixels.
    MakeTwoLayerFrame(source, 2, 1, 16, {}, {{Fill(2, 0xffff, 255)}});
    CCanvas canvas(2, 1, 16);
    EXPECT_TRUE(canvas.Frame().DrawFrameAt(&source, 0, 0, &GetTransparentMaskBlitType()));
    EXPECT_NE(canvas.Get(0, 0), 0u);
}

using FrameCopy = CColorTablesTest;

TEST_F(FrameCopy, CopyFromFrameTakesPixelsDepthOriginAndPalette)
{
    CFrame source;
    NumberedSource(source, 3, 2);
    source.SetOrigin(-1, -2);
    CColorTable palette;
    FillGreyPalette(palette);
    source.SetPalette(palette);
    CFrame copy;
    copy.CopyFromFrame(&source);
    EXPECT_EQ(copy.GetWidth(), 3);
    EXPECT_EQ(copy.GetHeight(), 2);
    EXPECT_EQ(copy.GetBitDepth(), 16);
    EXPECT_EQ(copy.GetOriginX(), -1);
    EXPECT_EQ(copy.GetOriginY(), -2);
    // 3 x 2 pixels of two bytes make the 12 bytes compared.
    EXPECT_EQ(std::memcmp(copy.GetPixels(), source.GetPixels(), 12), 0);
    ASSERT_NE(copy.GetPalette(), nullptr);
    EXPECT_EQ(std::memcmp(copy.GetPalette()->GetData(), palette.GetData(), 768), 0);
}

TEST(FrameCopyRect, CopiesTheRectangleAndLeavesWhatLiesOutsideTheSourceZero)
{
    CFrame source;
    NumberedSource(source, 4, 4);
    source.SetOrigin(-2, -2);
    CFrame copy;
    // Hot-spot (-3, 0) to (0, 2): pixel columns -1 to 1 and rows 2 and 3.
    copy.CopyRect(&source, CIntRect{-3, 0, 0, 2});
    ASSERT_EQ(copy.GetWidth(), 3);
    ASSERT_EQ(copy.GetHeight(), 2);
    EXPECT_EQ(copy.GetOriginX(), 0);
    const auto at = [&](int32_t x, int32_t y) { return P16::Load(copy.GetPixels() + 2 * (y * 3 + x)); };
    EXPECT_EQ(at(0, 0), 0u);
    // Column 1 of the copy is source column 0, and row 0 is source row 2: 1 + 0 + 20 = 21.
    // Likewise (2, 1) is source pixel (1, 3), which holds 32.
    EXPECT_EQ(at(1, 0), 21u);
    EXPECT_EQ(at(2, 1), 32u);
}

TEST(FrameCopyRect, ARunLengthSourceBecomesRawPixels)
{
    CFrame source;
    MakeTwoLayerFrame(source, 3, 1, 16, {{Fill(1, 0x1234), Skip(2)}}, {{Skip(2), Literal({0xffff}, {255})}});
    CFrame copy;
    copy.CopyFromFrame(&source);
    EXPECT_EQ(copy.GetFlags() & kFrameEncodingMask, 0u);
    EXPECT_EQ(copy.GetPixelValue(0, 0), 0x1234u);
    EXPECT_EQ(copy.GetPixelValue(1, 0), 0u);
    // This pixel comes from the alpha layer alone. Its exact value depends on the blend, so the
    // test asks only that something arrived; pixel 1 is skipped by both layers and must be 0.
    EXPECT_NE(copy.GetPixelValue(2, 0), 0u);
}

TEST(FrameCopyRect, CopyingAFrameOntoItselfChangesNothing)
{
    CFrame frame;
    NumberedSource(frame, 2, 2);
    // Releasing or recreating the destination before reading the source would lose the pixels
    // here, as both are the same object.
    frame.CopyFromFrame(&frame);
    EXPECT_EQ(frame.GetPixelValue(1, 1), 12u);
}

} // namespace
