// The run-length drawers on damaged rows: they stay inside each row's bytes, the
// stream and the destination row, whatever the packets claim. Streams are allocated
// to their exact length, so the sanitizer build sees any read past them.
#include "blit/RleDecoder.h"

#include "blit/NormalBlitType.h"
#include "blit/TransparentMaskBlitType.h"
#include "graphics/frames/IntRect.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/RleFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kBackground = 0x5555;

// Draws the frame whole and in part onto 16-bit canvases; each must keep its canaries.
std::vector<uint32_t> DrawWholeAndClipped(CFrame& source)
{
    CCanvas whole(source.GetWidth(), source.GetHeight(), 16);
    whole.Fill(kBackground);
    whole.Frame().DrawFrameAt(&source, 0, 0, &GetNormalBlitType());
    EXPECT_TRUE(whole.CanariesIntact());
    CCanvas clipped(source.GetWidth(), source.GetHeight(), 16);
    clipped.Fill(kBackground);
    CIntRect sourceRect{1, 0, source.GetWidth(), source.GetHeight()};
    CIntRect destinationRect = sourceRect;
    clipped.Frame().Draw(&source, sourceRect, destinationRect, &GetNormalBlitType());
    EXPECT_TRUE(clipped.CanariesIntact());
    return whole.Pixels();
}

TEST(RleDecoder, ARowOfZeroLengthPacketsDrawsNothingAndNeverReachesTheNextRow)
{
    CRleRow empty = {Literal({}), Skip(0), Fill(0, 0x1234), Literal({}), Fill(0, 0x1234)};
    CFrame source;
    MakeTwoLayerFrame(source, 4, 2, 16, {empty, {Fill(4, 0x7777)}}, {});
    EXPECT_EQ(DrawWholeAndClipped(source),
              (std::vector<uint32_t>{kBackground, kBackground, kBackground, kBackground, 0x7777, 0x7777, 0x7777,
                                     0x7777}));
}

TEST(RleDecoder, PacketsThatCoverMoreThanTheWidthStopAtTheRowsEnd)
{
    // The frame says 4 pixels; its row claims 63 of one fill and a literal after it.
    CFrame source;
    MakeTwoLayerFrame(source, 4, 1, 16, {{Fill(63, 0x7777), Literal({1, 2, 3})}},
                      {{Literal({9, 9, 9, 9, 9, 9, 9}, {255, 255, 255, 255, 255, 255, 255})}});
    const std::vector<uint32_t> pixels = DrawWholeAndClipped(source);
    EXPECT_EQ(pixels.size(), 4u);
}

TEST(RleDecoder, RowOffsetsOutsideTheStreamDrawNothing)
{
    CFrame source;
    MakeTwoLayerFrame(source, 3, 3, 16, {{Fill(3, 1)}, {Fill(3, 2)}, {Fill(3, 3)}}, {});
    source.m_pRowOffsets[0] = -20;
    source.m_pRowOffsets[1] = 100000;
    // Row 2 ends at the stream's end as given by its length.
    EXPECT_EQ(DrawWholeAndClipped(source),
              (std::vector<uint32_t>{kBackground, kBackground, kBackground, kBackground, kBackground, kBackground, 3,
                                     3, 3}));
}

TEST(RleDecoder, APacketWhoseDataIsCutOffEndsTheRow)
{
    // The literal of three pixels has only one in its row: the stream's length ends
    // it, and the alpha stream too is cut short.
    CRleStream colors = WriteColorStream({{Fill(1, 0x7777), Literal({1, 2, 3})}}, 2);
    CutStream(colors, 4);
    CFrame source;
    StartRleFrame(source, 4, 1, 16, kFrameRleAlphaLayer);
    InstallPlane(source, 0, colors);
    EXPECT_EQ(DrawWholeAndClipped(source), (std::vector<uint32_t>{0x7777, kBackground, kBackground, kBackground}));

    CRleStream alpha = WriteAlphaStream({{Literal({1, 2, 3, 4}, {255, 255, 255, 255})}});
    CutStream(alpha, 2);
    CFrame translucent;
    StartRleFrame(translucent, 4, 1, 16, kFrameRleAlphaLayer);
    InstallPlane(translucent, 1, WriteColorStream({{Literal({1, 2, 3, 4})}}, 2));
    InstallPlane(translucent, 2, alpha);
    EXPECT_EQ(DrawWholeAndClipped(translucent), (std::vector<uint32_t>(4, kBackground)));
}

TEST(RleDecoder, ALayerWithoutItsAlphaStreamIsNotDrawn)
{
    CFrame source;
    MakeTwoLayerFrame(source, 2, 1, 16, {}, {{Fill(2, 0xffff, 255)}});
    std::free(source.m_pPlane2);
    source.m_pPlane2 = nullptr;
    EXPECT_EQ(DrawWholeAndClipped(source), (std::vector<uint32_t>{kBackground, kBackground}));
}

TEST(RleDecoder, TwentyFourBitRowsAreBoundedTheSameWay)
{
    CFrame source;
    MakeTwoLayerFrame(source, 3, 2, 24, {{Fill(63, 0x102030), Skip(0)}, {Literal({}), Fill(3, 0x405060)}}, {});
    for (int32_t depth : {24, 32}) {
        CCanvas canvas(3, 2, depth);
        canvas.Frame().DrawFrameAt(&source, 0, 0, &GetTransparentMaskBlitType());
        EXPECT_TRUE(canvas.CanariesIntact());
        EXPECT_EQ(canvas.Get(2, 0) & 0xffffff, 0x102030u);
        EXPECT_EQ(canvas.Get(2, 1) & 0xffffff, 0x405060u);
    }
}

} // namespace
