#include "graphics/frames/Frame.h"

#include "blit/NormalBlitType.h"
#include "blit/PixelBlends.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/Color.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/IntRect.h"
#include "runtime/os/CpuInfo.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/PaletteFixtures.h"
#include "tests/graphics/RleFixtures.h"
#include "tests/support/PngWriter.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// A frame over a foreign buffer whose rows are padded: the fills write the rows' pixels
// and never the padding, nor past the last row's pixels.
TEST(FramePainting, FillsWriteEachRowAndLeaveThePaddingAlone)
{
    for (int32_t depth : {8, 16, 24, 32}) {
        CCanvas canvas(5, 3, depth, 4);
        std::mt19937 random(1);
        canvas.FillRandom(random);
        canvas.Frame().Clear();
        EXPECT_EQ(canvas.Pixels(), std::vector<uint32_t>(15, 0)) << depth;
        canvas.Frame().FillByte(0x7e);
        EXPECT_EQ(canvas.Pixels(), std::vector<uint32_t>(15, 0x7e7e7e7e & PixelMask(depth))) << depth;
        const CColor color(10, 20, 30, 40);
        canvas.Frame().FillColor(color);
        CColor indexed = color;
        const uint32_t expected[] = {indexed.GetPaletteIndex(), color.m_Rgb565, color.GetRgb24Value(),
                                     color.GetValue()};
        EXPECT_EQ(canvas.Pixels(), std::vector<uint32_t>(15, expected[depth / 8 - 1])) << depth;
        EXPECT_TRUE(canvas.CanariesIntact()) << depth;
    }
}

TEST(FramePainting, ClearRectAndFillRectWorkInHotSpotCoordinatesInsideTheFrame)
{
    CCanvas canvas(6, 4, 16);
    canvas.Fill(0x1111);
    canvas.Frame().SetOrigin(-2, -1);
    // Hot-spot (-4, 0) to (0, 9): pixel columns 0 and 1, rows 1 to 3.
    canvas.Frame().ClearRect(CIntRect{-4, 0, 0, 9});
    canvas.Frame().FillRect(CIntRect{3, -5, 9, 0}, CColor(255, 255, 255, 255));
    const std::vector<uint32_t> expected = {0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0xffff,  // row 0
                                            0,      0,      0x1111, 0x1111, 0x1111, 0x1111,  // row 1
                                            0,      0,      0x1111, 0x1111, 0x1111, 0x1111,  // row 2
                                            0,      0,      0x1111, 0x1111, 0x1111, 0x1111}; // row 3
    EXPECT_EQ(canvas.Pixels(), expected);
    // Nothing of these is inside.
    canvas.Frame().ClearRect(CIntRect{10, 10, 20, 20});
    canvas.Frame().FillRect(CIntRect{0, 0, 0, 5}, CColor(0, 0, 0, 255));
    EXPECT_EQ(canvas.Pixels(), expected);
    EXPECT_TRUE(canvas.CanariesIntact());
}

// The translucent 16-bit fill: four pixels at a time in the group form where MMX is
// usable, the last width mod 4 of each row singly.
TEST(FramePainting, TranslucentSixteenBitFillsBlendEachRowByTheColoursAlpha)
{
    const bool groups = CCpuInfo::GetInstance().HasMmx() != 0;
    for (int alpha : {0, 8, 128, 254, 255}) {
        for (int32_t width : {3, 4, 7}) {
            CCanvas canvas(width, 2, 16);
            canvas.Fill(0x0000);
            const CColor color(255, 255, 255, alpha);
            canvas.Frame().FillRect(CIntRect{0, 0, width, 2}, color);
            for (int32_t x = 0; x < width; ++x) {
                uint32_t expected = color.m_Rgb565;
                if (alpha != 255)
                    expected = groups && x < (width & ~3) ? Blend565Mmx(0, 0xffff, uint32_t(alpha))
                                                          : Blend565(0, 0xffff, uint32_t(alpha));
                EXPECT_EQ(canvas.Get(x, 1), expected) << "alpha " << alpha << " width " << width << " x " << x;
            }
        }
    }
}

TEST(FramePainting, OtherDepthsFillWithTheColourItselfWhateverItsAlpha)
{
    const CColor color(10, 20, 30, 40);
    CColor indexed = color;
    const std::pair<int32_t, uint32_t> cases[] = {
        {8, indexed.GetPaletteIndex()}, {24, 0x0a141e}, {32, 0x280a141e}};
    for (const auto& [depth, expected] : cases) {
        CCanvas canvas(2, 1, depth);
        canvas.Frame().FillRect(CIntRect{0, 0, 2, 1}, color);
        EXPECT_EQ(canvas.Get(1, 0), expected) << depth;
    }
}

std::set<std::pair<int32_t, int32_t>> Plotted(const CCanvas& canvas)
{
    std::set<std::pair<int32_t, int32_t>> points;
    for (int32_t y = 0; y < canvas.Height(); ++y)
        for (int32_t x = 0; x < canvas.Width(); ++x)
            if (canvas.Get(x, y) != 0)
                points.insert({x, y});
    return points;
}

TEST(FramePainting, LinesPlotBothEndPointsAndStayInsideTheFrame)
{
    const struct
    {
        int32_t m_X0, m_Y0, m_X1, m_Y1;
        std::set<std::pair<int32_t, int32_t>> m_Points;
    } cases[] = {
        {5, 5, 1, 5, {{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        // x-major: the error starts at half the major delta.
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        // y-major, upwards.
        {1, 3, 0, 0, {{1, 3}, {1, 2}, {0, 1}, {0, 0}}},
        {2, 2, 2, 2, {{2, 2}}},
        // Entirely outside: nothing.
        {-5, -1, 20, -1, {}},
        // Clipped at the frame's right edge.
        {6, 2, 12, 2, {{6, 2}, {7, 2}}},
    };
    for (const auto& c : cases) {
        CCanvas canvas(8, 6, 16);
        canvas.Frame().DrawLine(c.m_X0, c.m_Y0, c.m_X1, c.m_Y1, CColor(255, 255, 255, 255));
        EXPECT_EQ(Plotted(canvas), c.m_Points) << c.m_X0 << "," << c.m_Y0 << " " << c.m_X1 << "," << c.m_Y1;
        EXPECT_TRUE(canvas.CanariesIntact());
    }
}

TEST(FramePainting, RectOutlinesEndOnePixelInsideTheRightAndBottomEdges)
{
    CCanvas canvas(6, 5, 24);
    canvas.Frame().SetOrigin(1, 1);
    canvas.Frame().DrawRectOutline(CIntRect{2, 2, 6, 5}, CColor(1, 2, 3, 255));
    const std::set<std::pair<int32_t, int32_t>> expected = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {4, 2},
                                                            {1, 3}, {2, 3}, {3, 3}, {4, 3}};
    EXPECT_EQ(Plotted(canvas), expected);
    EXPECT_EQ(canvas.Get(1, 1), 0x010203u);
}

TEST(FramePainting, SetPixelWritesOnlyInsideTheFrame)
{
    CCanvas canvas(3, 3, 32);
    canvas.Frame().SetOrigin(-1, -1);
    const CColor color(1, 2, 3, 4);
    for (auto [x, y] : {std::pair{0, 0}, {-2, 0}, {2, 0}, {0, 2}, {0, -2}, {-1, -1}})
        canvas.Frame().SetPixel(x, y, color);
    EXPECT_EQ(canvas.Get(1, 1), 0x04010203u);
    EXPECT_EQ(canvas.Get(0, 0), 0x04010203u);
    EXPECT_EQ(Plotted(canvas).size(), 2u);
    EXPECT_TRUE(canvas.CanariesIntact());
}

TEST(FramePainting, RunLengthFramesAreNotWritten)
{
    CFrame frame;
    MakeTwoLayerFrame(frame, 2, 1, 16, {{Fill(2, 0x1234)}}, {});
    const std::vector<uint8_t> before(frame.m_pPixels, frame.m_pPixels + 7);
    frame.Clear();
    frame.FillByte(1);
    frame.FillColor(CColor(1, 1, 1, 255));
    frame.FillRect(CIntRect{0, 0, 2, 1}, CColor(1, 1, 1, 255));
    frame.DrawLine(0, 0, 1, 0, CColor(1, 1, 1, 255));
    frame.SetPixel(0, 0, CColor(1, 1, 1, 255));
    frame.ClearRect(CIntRect{0, 0, 2, 1});
    EXPECT_EQ(std::vector<uint8_t>(frame.m_pPixels, frame.m_pPixels + 7), before);
}

class ColorTableRemap : public CColorTablesTest
{
protected:
    // A grey display palette and the remap that sends every entry to entry `target`.
    void SetUpRemap(uint8_t target)
    {
        FillGreyPalette(m_Palette);
        SetDisplayPalette(m_Palette);
        m_Remap.SetKind(CColorTable::kKindRemap);
        for (int i = 0; i < 256; ++i)
            m_Remap.GetData()[i] = target;
    }
    CColorTable m_Palette;
    CColorTable m_Remap;
};

TEST_F(ColorTableRemap, EightBitPixelsGoThroughTheTable)
{
    CColorTable remap;
    remap.SetKind(CColorTable::kKindRemap);
    for (int i = 0; i < 256; ++i)
        remap.GetData()[i] = uint8_t(255 - i);
    CCanvas canvas(3, 2, 8);
    canvas.Fill(10);
    canvas.Frame().ApplyColorTableToRect(1, 0, 3, 1, remap);
    EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{10, 245, 245, 10, 10, 10}));
    // A reversed rectangle is nothing.
    canvas.Frame().ApplyColorTableToRect(3, 0, 1, 1, remap);
    EXPECT_EQ(canvas.Get(1, 0), 245u);
}

TEST_F(ColorTableRemap, TwentyFourBitPixelsAreScaledByWhatTheTableDoesToGrey)
{
    // The grey entry is 128. Sent to 64 every byte is halved; sent to 255 every byte is
    // scaled by 255/128, rounded, and held at 255.
    const struct
    {
        uint8_t m_Target;
        uint32_t m_Expected;
    } cases[] = {{64, 0x402010}, {255, 0xff8040}, {128, 0x804020}};
    for (const auto& c : cases) {
        SetUpRemap(c.m_Target);
        CCanvas canvas(2, 1, 24);
        canvas.Fill(0x804020);
        canvas.Frame().ApplyColorTable(CIntRect{0, 0, 2, 1}, m_Remap);
        EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{c.m_Expected, c.m_Expected})) << int(c.m_Target);
    }
}

// The factor divides by the grey entry's blue byte; an entry of blue 0 must not be
// divided by.
TEST_F(ColorTableRemap, AGreyEntryOfBlueZeroLeavesThePixels)
{
    FillPalette(m_Palette, [](int, int& r, int& g, int& b) { r = 128, g = 128, b = 0; });
    SetDisplayPalette(m_Palette);
    m_Remap.SetKind(CColorTable::kKindRemap);
    for (int32_t depth : {16, 24}) {
        CCanvas canvas(2, 1, depth);
        canvas.Fill(0x123456);
        canvas.Frame().ApplyColorTable(CIntRect{0, 0, 2, 1}, m_Remap);
        EXPECT_EQ(canvas.Get(0, 0), 0x123456u & PixelMask(depth)) << depth;
    }
    // Without a display palette there is no grey entry either.
    const CColorTable empty;
    SetDisplayPalette(empty);
    CCanvas canvas(1, 1, 24);
    canvas.Fill(0x123456);
    canvas.Frame().ApplyColorTable(CIntRect{0, 0, 1, 1}, m_Remap);
    EXPECT_EQ(canvas.Get(0, 0), 0x123456u);
}

// On 16 bits the remap is approximated by a fill: darker towards black by what the
// factor takes away, brighter towards white.
TEST_F(ColorTableRemap, SixteenBitPixelsGetATranslucentFillInTheRemapsDirection)
{
    // Factor 1 (unchanged), 0.5 (black at alpha 127), 0 (black at 255), 255/128
    // (white at alpha 50).
    const struct
    {
        uint8_t m_Target;
        uint32_t m_Expected;
    } cases[] = {
        {128, 0x8410},
        {64, Blend565(0x8410, 0, 127)},
        {0, Blend565(0x8410, 0, 255)},
        {255, Blend565(0x8410, 0xffff, 50)},
    };
    for (const auto& c : cases) {
        SetUpRemap(c.m_Target);
        CCanvas canvas(1, 1, 16);
        canvas.Fill(0x8410);
        canvas.Frame().ApplyColorTable(CIntRect{0, 0, 1, 1}, m_Remap);
        EXPECT_EQ(canvas.Get(0, 0), c.m_Expected) << int(c.m_Target);
    }
}

// A picture of the primitives: a fill, translucent fills, outlines and lines, with a
// two-layer frame drawn over them.
TEST(FramePainting, APictureOfThePrimitives)
{
    CCanvas canvas(160, 100, 16);
    CFrame& frame = canvas.Frame();
    frame.FillColor(CColor(30, 40, 60, 255));
    frame.FillRect(CIntRect{10, 10, 150, 90}, CColor(200, 200, 220, 255));
    frame.FillRect(CIntRect{20, 20, 80, 80}, CColor(255, 0, 0, 128));
    frame.FillRect(CIntRect{50, 40, 140, 70}, CColor(0, 0, 255, 96));
    frame.DrawRectOutline(CIntRect{5, 5, 155, 95}, CColor(255, 255, 0, 255));
    for (int32_t i = 0; i < 10; ++i)
        frame.DrawLine(80, 50, 80 + (i - 5) * 15, i % 2 ? 12 : 88, CColor(0, 120, 0, 255));
    CFrame skin;
    EncodeTwoLayerFrame(skin, MakeSkinPicture(64, 48), 64, 48, 16);
    frame.DrawFrameAt(&skin, 90, 45, &GetNormalBlitType());
    EXPECT_TRUE(canvas.CanariesIntact());
    EXPECT_FALSE(ZmWriteTestPicture("frame-primitives", frame, 3).empty());
}

} // namespace
