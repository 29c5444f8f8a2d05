/*
 * Checks the routines that repeat a pattern or tile over a rectangle, and the one that re-colours
 * a run-length frame from a pattern. Several tests call a routine directly with a source rectangle
 * whose left and top are the phase, and compare the canvas with values from FillPattern's formula
 * or with a wrap worked out separately. Others go through CFrame::Draw, which has to pick the
 * routine from the depths and formats and move the phase when it clips. The last test writes a
 * picture to look at.
 */
#include "blit/TiledFillBlitType.h"

#include "blit/NormalBlitType.h"
#include "graphics/frames/IntRect.h"
#include "graphics/frames/RleRows.h"
#include "tests/blit/BlitTestSupport.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/RleFixtures.h"
#include "tests/support/PngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

TEST(TiledFillBlitTypes, RegisterTheirRoutinesInOrder)
{
    // Each entry reads source depth, source format, destination depth, destination format and
    // routine, the same order in which FindRoutine takes its numbers. Re-texturing shares the
    // tiled fill's type and is told apart only by destination format 4.
    const CBlitterEntry tiled[] = {
        {8, 0, 8, 0, &TiledFillBlit8To8},
        {16, 0, 16, 0, &TiledFillBlit16To16},
        {24, 0, 24, 0, &TiledFillBlit24To24},
        {16, 0, 16, 4, &RetextureBlit16ToRleAlpha16},
    };
    ExpectRoutines(GetTiledFillBlitType(), tiled);
    const CBlitterEntry horizontal[] = {
        {8, 0, 8, 0, &HorizontalTileBlit8To8},
        {16, 0, 16, 0, &HorizontalTileBlit16To16},
        {24, 0, 24, 0, &HorizontalTileBlit24To24},
    };
    ExpectRoutines(GetHorizontalTileBlitType(), horizontal);
    const CBlitterEntry vertical[] = {
        {8, 0, 8, 0, &VerticalTileBlit8To8},
        {16, 0, 16, 0, &VerticalTileBlit16To16},
        {24, 0, 24, 0, &VerticalTileBlit24To24},
    };
    ExpectRoutines(GetVerticalTileBlitType(), vertical);
    const CBlitterEntry tiling[] = {
        {8, 0, 8, 0, &FrameTilingBlit}, {16, 0, 16, 0, &FrameTilingBlit}, {24, 0, 24, 0, &FrameTilingBlit},
        {8, 4, 8, 0, &FrameTilingBlit}, {16, 4, 16, 0, &FrameTilingBlit}, {24, 4, 24, 0, &FrameTilingBlit},
    };
    ExpectRoutines(GetFrameTilingBlitType(), tiling);
}

// A pattern whose pixel (x, y) is 16 x y + x + 1 (within the depth's mask).
void FillPattern(CCanvas& pattern)
{
    // A wrong pixel tells where it came from, since 20 can only be column 3 of row 1. This holds
    // for patterns up to 16 wide; beyond that, values of neighbouring rows coincide.
    for (int32_t y = 0; y < pattern.Height(); ++y)
        for (int32_t x = 0; x < pattern.Width(); ++x)
            pattern.Set(x, y, uint32_t(16 * y + x + 1));
}

TEST(TiledFillBlitTypes, APatternRepeatsFromItsPhaseInBothDirections)
{
    CCanvas pattern(4, 4, 16);
    FillPattern(pattern);
    CCanvas canvas(6, 2, 16);
    TiledFillBlit16To16(&pattern.Frame(), CIntRect{2, 3, 8, 5}, &canvas.Frame(), CIntRect{0, 0, 6, 2},
                        &GetTiledFillBlitType());
    // Columns 2, 3, 0, 1, 2, 3 of pattern rows 3 and 0.
    EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{51, 52, 49, 50, 51, 52, 3, 4, 1, 2, 3, 4}));
    // A pattern 6 wide tiles as if it were 4 wide.
    CCanvas six(6, 1, 16);
    FillPattern(six);
    TiledFillBlit16To16(&six.Frame(), CIntRect{0, 0, 6, 1}, &canvas.Frame(), CIntRect{0, 0, 6, 1},
                        &GetTiledFillBlitType());
    // Only the first canvas row is redrawn, and the pattern's columns 4 and 5 (values 5 and 6)
    // never appear. The second row still shows 3, 4, 1, 2, 3, 4 from the first fill.
    EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(TiledFillBlitTypes, EveryDepthAndPhaseMatchesTheWrappedPatternAndWritesNothingElse)
{
    std::mt19937 random(17);
    for (int32_t depth : {8, 16, 24}) {
        for (int32_t round = 0; round < 40; ++round) {
            const int32_t patternWidth = 1 + int32_t(random() % 20), patternHeight = 1 + int32_t(random() % 9);
            CCanvas pattern(patternWidth, patternHeight, depth);
            pattern.FillRandom(random);
            CCanvas canvas(70, 12, depth);
            canvas.FillRandom(random);
            const std::vector<uint32_t> before = canvas.Pixels();
            const int32_t left = int32_t(random() % 30), top = int32_t(random() % 6);
            // The right edge is at most 29 + 40 = 69 and the bottom at most 5 + 6 = 11, inside the
            // 70 x 12 canvas. This matters because the routine is called directly, without Draw's
            // clipping. Width or height can come out as 0, and then no pixel may change.
            const CIntRect destinationRect{left, top, left + int32_t(random() % 41), top + int32_t(random() % 7)};
            const int32_t phaseX = int32_t(random() % 200) - 100, phaseY = int32_t(random() % 200) - 100;
            const DrawRoutine routine =
                depth == 8 ? &TiledFillBlit8To8 : depth == 16 ? &TiledFillBlit16To16 : &TiledFillBlit24To24;
            // The source rectangle is only 1 x 1: its left and top give the phase, and the extent
            // of the fill has to come from the destination rectangle.
            routine(&pattern.Frame(), CIntRect{phaseX, phaseY, phaseX + 1, phaseY + 1}, &canvas.Frame(),
                    destinationRect, &GetTiledFillBlitType());
            // The wrap uses the largest power of two within the pattern's size, so a width of 6
            // gives log2 2 and mask 3. Masking also handles negative phases: -1 & 3 is 3, the last
            // column, where -1 % 4 would give -1.
            const int32_t maskX = (1 << pattern.Frame().GetWidthLog2()) - 1;
            const int32_t maskY = (1 << pattern.Frame().GetHeightLog2()) - 1;
            for (int32_t y = 0; y < canvas.Height(); ++y) {
                for (int32_t x = 0; x < canvas.Width(); ++x) {
                    const bool inside = x >= destinationRect.left && x < destinationRect.right &&
                                        y >= destinationRect.top && y < destinationRect.bottom;
                    const uint32_t expected =
                        inside ? pattern.Get((phaseX + x - left) & maskX, (phaseY + y - top) & maskY)
                               : before[size_t(y) * 70 + size_t(x)];
                    ASSERT_EQ(canvas.Get(x, y), expected) << depth << " round " << round << " at " << x << "," << y;
                }
            }
            ASSERT_TRUE(canvas.CanariesIntact());
        }
    }
}

TEST(TiledFillBlitTypes, ClippingThroughDrawKeepsThePhase)
{
    CCanvas pattern(4, 2, 16);
    FillPattern(pattern);
    CCanvas canvas(5, 1, 16);
    // A fill starting 3 pixels left of the frame: the visible part starts at
    // pattern column 3 + 1 = 0 (mod 4).
    CIntRect sourceRect{1, 0, 11, 1}, destinationRect{-3, 0, 7, 1};
    // Draw cuts 3 columns on the left and 2 on the right. It must not also cut the source to the
    // pattern's 4 columns, because the fifth visible pixel wraps back to column 0.
    ASSERT_TRUE(canvas.Frame().Draw(&pattern.Frame(), sourceRect, destinationRect, &GetTiledFillBlitType()));
    EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{1, 2, 3, 4, 1}));
}

TEST(TiledFillBlitTypes, PatternsWithoutPixelsOrOfSizeZeroDrawNothing)
{
    CCanvas canvas(4, 2, 16);
    canvas.Fill(7);
    CFrame none;
    CCanvas zeroWide(1, 1, 16), zeroHigh(1, 1, 16);
    // These two frames keep the storage of a 1 x 1 frame and lose only their size, so a check for
    // missing pixels alone would not stop the routines.
    zeroWide.Frame().m_Width = 0;
    zeroHigh.Frame().m_Height = 0;
    for (CFrame* pattern : {&none, &zeroWide.Frame(), &zeroHigh.Frame()}) {
        for (CBlitType* type : {static_cast<CBlitType*>(&GetTiledFillBlitType()),
                                static_cast<CBlitType*>(&GetHorizontalTileBlitType()),
                                static_cast<CBlitType*>(&GetVerticalTileBlitType()),
                                static_cast<CBlitType*>(&GetFrameTilingBlitType())}) {
            // The default-constructed frame was never given a depth, so it gets one here. The
            // routine is then called directly, so it has to cope with the empty pattern itself,
            // without help from a Draw on the canvas.
            pattern->SetPixelFormat(16);
            const DrawRoutine routine = type->FindRoutine(16, 0, 16, 0);
            ASSERT_NE(routine, nullptr);
            routine(pattern, CIntRect{0, 0, 4, 2}, &canvas.Frame(), CIntRect{0, 0, 4, 2}, type);
            EXPECT_EQ(canvas.Pixels(), std::vector<uint32_t>(8, 7));
        }
    }
}

TEST(TiledFillBlitTypes, OneAxisTilesWrapOnlyTheirAxisAndNeverReadPastThePattern)
{
    CCanvas pattern(4, 2, 16);
    FillPattern(pattern);
    CCanvas canvas(6, 3, 16);
    // The pattern holds only 1 to 4 and 17 to 20, so a 7 in the result marks an unwritten pixel.
    canvas.Fill(7);
    // Columns wrap from phase 3; rows 1 and 2 of the pattern, the second outside it.
    HorizontalTileBlit16To16(&pattern.Frame(), CIntRect{3, 1, 9, 4}, &canvas.Frame(), CIntRect{0, 0, 6, 3},
                             &GetHorizontalTileBlitType());
    // The first pixel is column 3 of row 1, 16 + 3 + 1 = 20, and the next wraps to 17. Source rows
    // 2 and 3 lie below the 2-row pattern, so their destination rows keep the 7.
    EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{20, 17, 18, 19, 20, 17, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
    // Rows wrap from phase 1; every row starts at column 0 whatever the source left,
    // and no more than the pattern's 4 columns are written.
    canvas.Fill(7);
    VerticalTileBlit16To16(&pattern.Frame(), CIntRect{3, 1, 9, 4}, &canvas.Frame(), CIntRect{0, 0, 6, 3},
                           &GetVerticalTileBlitType());
    // The pattern rows come out in the order 1, 0, 1. Columns 4 and 5 keep the 7 because nothing
    // repeats sideways.
    EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{17, 18, 19, 20, 7, 7, 1, 2, 3, 4, 7, 7, 17, 18, 19, 20, 7, 7}));
    EXPECT_TRUE(canvas.CanariesIntact());
}

TEST(TiledFillBlitTypes, RetexturingRewritesEveryStoredPixelAndKeepsTheRest)
{
    CCanvas pattern(4, 2, 16);
    FillPattern(pattern);
    CFrame frame;
    // Row 0: a skip of 3 and a fill of 5 (opaque); row 1: a literal of 3, a skip of 5.
    // The alpha layer: a literal of 2 at column 1 of row 1, with its alpha bytes.
    MakeTwoLayerFrame(frame, 8, 2, 16, {{Skip(3), Fill(5, 0x1111)}, {Literal({9, 9, 9}), Skip(5)}},
                      {{Skip(8)}, {Skip(4), Literal({5, 5}, {77, 88}), Skip(2)}});
    const std::vector<uint8_t> alphaBefore(frame.GetPlane2Data(),
                                           frame.GetPlane2Data() + RleStreamLength(frame.GetPlane2Data()));
    // Here the pattern is the source and the run-length frame is the destination, rewritten in
    // place. Both rectangles are 1 x 1, yet the stored pixels of the whole frame are expected to
    // change.
    RetextureBlit16ToRleAlpha16(&pattern.Frame(), CIntRect{0, 0, 1, 1}, &frame, CIntRect{0, 0, 1, 1},
                                &GetTiledFillBlitType());
    const auto opaque0 = DecodeRow(frame.GetPixels(), frame.GetRowOffsets(), 0, 8, 2);
    // The skip stays uncovered. A fill has one colour for its whole run and cannot follow the
    // pattern, so its five pixels share one value.
    EXPECT_FALSE(opaque0[2].m_Covered);
    for (int32_t x = 3; x < 8; ++x)
        EXPECT_EQ(opaque0[size_t(x)].m_Value, 4u) << x; // the pattern's column 3 under the run's start
    const auto opaque1 = DecodeRow(frame.GetPixels(), frame.GetRowOffsets(), 1, 8, 2);
    EXPECT_EQ(opaque1[0].m_Value, 17u);
    EXPECT_EQ(opaque1[2].m_Value, 19u);
    const auto alpha1 =
        DecodeRow(frame.GetPlane1Data(), frame.GetPlane1RowOffsets(), 1, 8, 2, frame.GetPlane2Data(), frame.GetPlane2RowOffsets());
    // Columns 4 and 5 wrap to pattern columns 0 and 1 of row 1, giving 17 and 18, while their
    // alpha bytes stay as they were.
    EXPECT_EQ(alpha1[4].m_Value, 17u);
    EXPECT_EQ(alpha1[5].m_Value, 18u);
    EXPECT_EQ(alpha1[4].m_Alpha, 77u);
    EXPECT_EQ(alpha1[5].m_Alpha, 88u);
    EXPECT_TRUE(std::equal(alphaBefore.begin(), alphaBefore.end(), frame.GetPlane2Data()));

    // Reached through Draw by the formats, whatever the destination rectangle.
    CFrame again;
    MakeTwoLayerFrame(again, 8, 1, 16, {{Literal({0, 0, 0, 0, 0, 0, 0, 0})}}, {});
    CIntRect sourceRect{1, 0, 2, 1}, destinationRect{0, 0, 1, 1};
    EXPECT_TRUE(again.Draw(&pattern.Frame(), sourceRect, destinationRect, &GetTiledFillBlitType()));
    const auto row = DecodeRow(again.GetPixels(), again.GetRowOffsets(), 0, 8, 2);
    // With phase 1, column 0 takes pattern column 1, value 2, and column 7 takes (1 + 7) & 3 = 0,
    // value 1. Column 7 lies outside the destination rectangle and is still rewritten.
    EXPECT_EQ(row[0].m_Value, 2u);
    EXPECT_EQ(row[7].m_Value, 1u);
}

TEST(TiledFillBlitTypes, FrameTilingDrawsWholeTilesFromThePhaseCutToTheRectangle)
{
    CCanvas tile(10, 10, 16);
    FillPattern(tile);
    // Phase 13 is more than one tile and has to look like phase 3. Phase -2 leaves the rectangle's
    // first two columns undrawn, as no tile is placed before source column 0.
    for (int32_t phase : {0, 3, 13, -2}) {
        CCanvas canvas(30, 8, 16);
        canvas.Fill(7);
        const CIntRect rect{2, 1, 27, 6};
        FrameTilingBlit(&tile.Frame(), CIntRect{phase, 0, phase + 25, 5}, &canvas.Frame(), rect,
                        &GetFrameTilingBlitType());
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 30; ++x) {
                uint32_t expected = 7;
                // With phase 3, x = 2 gives u = 3 and x = 26 gives u = 27, which is tile column 7.
                // The 10-pixel tile wraps by remainder at its full width, not at a power of two as
                // the tiled fill does.
                const int32_t u = x - rect.left + phase;
                if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom && u >= 0)
                    expected = tile.Get(u % 10, y - rect.top);
                ASSERT_EQ(canvas.Get(x, y), expected) << phase << " at " << x << "," << y;
            }
        }
        EXPECT_TRUE(canvas.CanariesIntact());
    }
}

TEST(TiledFillBlitTypes, FrameTilingDrawsTwoLayerTilesWithTheirTranslucency)
{
    CFrame tile;
    MakeTwoLayerFrame(tile, 2, 1, 16, {{Fill(1, 0xffff), Skip(1)}}, {{Skip(1), Fill(1, 0xf800, 128)}});
    CCanvas canvas(5, 1, 16);
    canvas.Fill(0);
    FrameTilingBlit(&tile, CIntRect{0, 0, 5, 1}, &canvas.Frame(), CIntRect{0, 0, 5, 1}, &GetFrameTilingBlitType());
    // One tile drawn with the Normal type over the same black supplies the expected blend for
    // column 1. The strip of 5 holds two whole tiles and the first column of a third.
    CCanvas once(2, 1, 16);
    once.Fill(0);
    once.Frame().DrawFrameAt(&tile, 0, 0, &GetNormalBlitType());
    EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{0xffff, once.Get(1, 0), 0xffff, once.Get(1, 0), 0xffff}));
}

// A window background of a 16 x 16 texture, a border of a two-layer skin tile and the
// re-textured skin.
TEST(TiledFillBlitTypes, PicturesOfTiles)
{
    CCanvas texture(16, 16, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            texture.Set(x, y, ((x ^ y) & 8) ? 0x4a69 : (x == y || x == 15 - y) ? 0xfd20 : 0x2945);
    CCanvas canvas(200, 120, 16);
    CIntRect sourceRect{5, 3, 205, 123}, destinationRect{0, 0, 200, 120};
    canvas.Frame().Draw(&texture.Frame(), sourceRect, destinationRect, &GetTiledFillBlitType());
    CFrame skin;
    EncodeTwoLayerFrame(skin, MakeSkinPicture(48, 24), 48, 24, 16);
    // The border is 180 wide, which takes three whole 48-pixel tiles and 36 columns of a fourth.
    CIntRect tileSource{0, 0, 180, 24}, border{10, 90, 190, 114};
    canvas.Frame().Draw(&skin, tileSource, border, &GetFrameTilingBlitType());
    CFrame retextured;
    // The picture is encoded a second time because re-texturing overwrites a frame's own pixels,
    // and the border's skin has to keep its colours.
    EncodeTwoLayerFrame(retextured, MakeSkinPicture(48, 24), 48, 24, 16);
    CIntRect whole{0, 0, 1, 1}, any{0, 0, 1, 1};
    retextured.Draw(&texture.Frame(), whole, any, &GetTiledFillBlitType());
    canvas.Frame().DrawFrameAt(&retextured, 76, 30, &GetNormalBlitType());
    EXPECT_TRUE(canvas.CanariesIntact());
    EXPECT_FALSE(ZmWriteTestPicture("tiled-fills", canvas.Frame(), 2).empty());
}

} // namespace
