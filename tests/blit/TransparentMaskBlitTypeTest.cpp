/*
 * Checks the Transparent Mask blit type: the routines it registers, the raw pixels it leaves out
 * and the way it draws two-layer frames. Small frames are drawn through CFrame::Draw or
 * DrawFrameAt with Mask() as the type, and the canvas is compared pixel by pixel. The opacity
 * belongs to the shared blit type and not to a draw call, so a test that needs one creates a
 * CMaskOpacity before it draws.
 */
#include "blit/TransparentMaskBlitType.h"

#include "blit/NormalBlitType.h"
#include "blit/OpacityTables.h"
#include "blit/PaletteTables.h"
#include "blit/PixelBlends.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/IntRect.h"
#include "runtime/os/CpuInfo.h"
#include "tests/blit/BlitTestSupport.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/PaletteFixtures.h"
#include "tests/graphics/RleFixtures.h"
#include "tests/support/PngWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CBlitType& Mask() { return GetTransparentMaskBlitType(); }

// The Transparent Mask type's opacity for one test.
class CMaskOpacity : public COpacityScope
{
public:
    explicit CMaskOpacity(float opacity) : COpacityScope(Mask(), opacity) {}
};

TEST(TransparentMaskBlitType, RegistersItsSeventeenRoutinesInOrder)
{
    // Which routine is registered for this pair depends on the processor running the test, so the
    // expectation asks the same MMX question.
    const DrawRoutine twoLayer16 =
        CCpuInfo::GetInstance().HasMmx() ? &NormalBlitRleAlpha16To16Mmx : &NormalBlitRleAlpha16To16;
    // Among the raw pairs, only the 8-bit sources and 16 onto 16 or 24 bits have routines of this
    // type's own; the rest use Normal's and so have no transparent value. No entry takes a 16-bit
    // two-layer frame onto 24 bits, which a later test relies on.
    const CBlitterEntry expected[] = {
        {8, 0, 8, 0, &TransparentMaskBlit8To8},
        {8, 0, 16, 0, &TransparentMaskBlit8To16},
        {8, 0, 24, 0, &TransparentMaskBlit8To24},
        {8, 0, 32, 0, &TransparentMaskBlit8To32},
        {16, 0, 16, 0, &TransparentMaskBlit16To16},
        {16, 0, 24, 0, &TransparentMaskBlit16To24},
        {16, 0, 32, 0, &NormalBlit16To32},
        {24, 0, 24, 0, &NormalBlit24To24},
        {24, 0, 32, 0, &NormalBlit24To32},
        {32, 0, 24, 0, &NormalBlit32To24},
        {32, 0, 32, 0, &NormalBlit32To32},
        {8, 2, 8, 0, &NormalBlitRle8To8},
        {8, 2, 16, 0, &NormalBlitRle8To16},
        {16, 4, 16, 0, twoLayer16},
        {16, 4, 32, 0, &NormalBlitRleAlpha16To32},
        {24, 4, 24, 0, &TransparentMaskBlitRleAlpha24To24},
        {24, 4, 32, 0, &TransparentMaskBlitRleAlpha24To32},
    };
    ExpectRoutines(Mask(), expected);
}

using TransparentMaskPalette = CColorTablesTest;

// Two raw source pixels, 0 and then 1 (or 0x0001), over a destination of 0x55 bytes.
TEST_F(TransparentMaskPalette, RawPixelZeroIsTransparentOnEveryDepthAndOneIsDrawn)
{
    CColorTable palette;
    FillGreyPalette(palette); // index 1 is nearly black, index 0 black
    SetDisplayPalette(palette);
    const struct
    {
        int32_t m_SourceDepth;
        int32_t m_DestinationDepth;
        float m_Opacity;
        // The value expected in the second pixel. An 8-bit source goes through the palette except
        // onto 8 bits, where the index itself is stored.
        uint32_t m_Drawn;
    } cases[] = {
        {8, 8, 1.0f, 1},           {8, 16, 1.0f, Rgb565Index(1, 1, 1)}, {8, 24, 1.0f, 0x010101},
        {8, 32, 1.0f, 0xff010101}, {16, 16, 1.0f, 1},                   {16, 24, 1.0f, Expand565(1)},
        // The keyed routines ignore the opacity.
        {8, 16, 0.4f, Rgb565Index(1, 1, 1)}, {16, 16, 0.4f, 1},
    };
    for (const auto& c : cases) {
        CFrame source;
        source.Create(2, 1, c.m_SourceDepth);
        // Only the second pixel is stored, at byte offset 1 for 8 bits or 2 for 16. The first
        // stays as Create left it and has to read as 0, the transparent value.
        StorePixelOf(source.GetPixels() + c.m_SourceDepth / 8, 1, c.m_SourceDepth / 8);
        CCanvas canvas(2, 1, c.m_DestinationDepth);
        canvas.Fill(0x55555555);
        CMaskOpacity opacity(c.m_Opacity);
        canvas.Frame().DrawFrameAt(&source, 0, 0, &Mask());
        // The untouched pixel keeps the fill cut to the depth, such as 0x5555 at 16 bits.
        // Transparency is decided by the source value and not by the resulting colour, so the
        // nearly black index 1 is still drawn.
        EXPECT_EQ(canvas.Get(0, 0), PixelMask(c.m_DestinationDepth) & 0x55555555) << c.m_SourceDepth << c.m_DestinationDepth;
        EXPECT_EQ(canvas.Get(1, 0), c.m_Drawn) << c.m_SourceDepth << " onto " << c.m_DestinationDepth;
    }
}

TEST(TransparentMaskBlitType, RawSourcesWithoutAKeyDrawAsNormal)
{
    // 16 onto 32 bits is the unkeyed Normal routine: black is drawn.
    const struct
    {
        int32_t m_SourceDepth;
        int32_t m_DestinationDepth;
        // Onto 32 bits, 16-bit and 24-bit sources get a top byte of 0xff, while a 32-bit source is
        // copied with its own top byte of 0.
        uint32_t m_Expected;
    } cases[] = {{16, 32, 0xff000000}, {24, 24, 0}, {24, 32, 0xff000000}, {32, 32, 0}};
    for (const auto& c : cases) {
        CFrame source;
        source.Create(1, 1, c.m_SourceDepth);
        CCanvas canvas(1, 1, c.m_DestinationDepth);
        canvas.Fill(0x55555555);
        canvas.Frame().DrawFrameAt(&source, 0, 0, &Mask());
        EXPECT_EQ(canvas.Get(0, 0), c.m_Expected) << c.m_SourceDepth << " onto " << c.m_DestinationDepth;
    }
}

TEST(TransparentMaskBlitType, TwoLayer16BitFramesOnto24BitsAreNotDrawnButNormalDrawsThem)
{
    CFrame source;
    MakeTwoLayerFrame(source, 1, 1, 16, {{Fill(1, 0xffff)}}, {});
    CCanvas canvas(1, 1, 24);
    // No registered entry matches this pair, so the canvas keeps its initial 0. The Normal draw
    // afterwards proves that the frame itself has something to show.
    canvas.Frame().DrawFrameAt(&source, 0, 0, &Mask());
    EXPECT_EQ(canvas.Get(0, 0), 0u);
    canvas.Frame().DrawFrameAt(&source, 0, 0, &GetNormalBlitType());
    EXPECT_EQ(canvas.Get(0, 0), 0xffffffu);
}

// A two-layer 24-bit frame of width 10. Opaque layer: skip 2, literal A B C, skip 5.
// Alpha layer: skip 5, fill of 3 with alpha 128, literal of 2 with alphas 255 and 64.
class TwoLayer24 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The runs of each layer add up to the width of 10: 2 + 3 + 5 and 5 + 3 + 2. The layers
        // cover separate columns, 2 to 4 and 5 to 9, so a result pixel depends on one layer only.
        MakeTwoLayerFrame(m_Source, 10, 1, 24, {{Skip(2), Literal({0x0000ff, 0x00ff00, 0xff0000}), Skip(5)}},
                          {{Skip(5), Fill(3, 0xffffff, 128), Literal({0x808080, 0x204060}, {255, 64})}});
    }
    CFrame m_Source;
};

TEST_F(TwoLayer24, DrawsTheOpaqueLayerThenBlendsTheAlphaLayer)
{
    CCanvas canvas(10, 1, 24);
    canvas.Fill(0x000000);
    canvas.Frame().DrawFrameAt(&m_Source, 0, 0, &Mask());
    const uint32_t half = Blend24(0, 0xffffff, 128);
    EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{0, 0, 0x0000ff, 0x00ff00, 0xff0000, half, half, half,
                                                      Blend24(0, 0x808080, 255), Blend24(0, 0x204060, 64)}));
}

TEST_F(TwoLayer24, ClippedOnTheLeftTheAlphaBytesStayInStep)
{
    // From column 9 only the literal's last pixel shows, with its own alpha 64.
    CCanvas canvas(10, 1, 24);
    CIntRect sourceRect{9, 0, 10, 1}, destinationRect{9, 0, 10, 1};
    canvas.Frame().Draw(&m_Source, sourceRect, destinationRect, &Mask());
    // To reach column 9 the routine has to pass over the literal's first pixel together with its
    // alpha byte. If the alpha bytes lagged by one, this pixel would be blended with 255.
    EXPECT_EQ(canvas.Get(9, 0), Blend24(0, 0x204060, 64));
    EXPECT_EQ(canvas.Get(8, 0), 0u);
    // Cut at the right in the middle of the fill, 6 to 7 are drawn.
    CCanvas cut(10, 1, 24);
    sourceRect = {3, 0, 7, 1};
    destinationRect = {3, 0, 7, 1};
    cut.Frame().Draw(&m_Source, sourceRect, destinationRect, &Mask());
    const uint32_t half = Blend24(0, 0xffffff, 128);
    // The opaque literal starts at column 2, so it is entered at its second pixel, 0x00ff00. Of
    // the fill over columns 5 to 7, only 5 and 6 lie left of the cut.
    EXPECT_EQ(cut.Pixels(), (std::vector<uint32_t>{0, 0, 0, 0x00ff00, 0xff0000, half, half, 0, 0, 0}));
}

TEST_F(TwoLayer24, OntoThirtyTwoBitsOnlyTheColourBytesChange)
{
    CCanvas canvas(10, 1, 32);
    canvas.Fill(0x7f000000);
    canvas.Frame().DrawFrameAt(&m_Source, 0, 0, &Mask());
    // The top byte has to survive in skipped, opaque and blended pixels alike, whereas a raw
    // 24-bit source sets it to 0xff.
    for (int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(canvas.Get(x, 0) >> 24, 0x7fu) << x;
    EXPECT_EQ(canvas.Get(2, 0), 0x7f0000ffu);
    EXPECT_EQ(canvas.Get(3, 0), 0x7f00ff00u);
    EXPECT_EQ(canvas.Get(4, 0), 0x7fff0000u);
    EXPECT_EQ(canvas.Get(9, 0) & 0xffffff, Blend24(0, 0x204060, 64));
    EXPECT_TRUE(canvas.CanariesIntact());
}

TEST_F(TwoLayer24, BelowFullOpacityBothLayersAreWeighedByTheLevel)
{
    CCanvas canvas(10, 1, 24);
    CMaskOpacity opacity(0.4f);
    canvas.Frame().DrawFrameAt(&m_Source, 0, 0, &Mask());
    // The opacity 0.4 x 255 = 102 selects the map, and each pixel's alpha is looked up in it.
    // Pixels of the opaque layer count as alpha 255, so below full opacity they are blended too.
    const uint32_t* map = g_OpacityAlphaMaps[102].data();
    EXPECT_EQ(canvas.Get(2, 0), Blend24(0, 0x0000ff, map[255]));
    EXPECT_EQ(canvas.Get(5, 0), Blend24(0, 0xffffff, map[128]));
    EXPECT_EQ(canvas.Get(9, 0), Blend24(0, 0x204060, map[64]));
}

TEST(TransparentMaskBlitType, ALayerThatIsMissingIsNotDrawn)
{
    CFrame opaqueOnly, alphaOnly;
    MakeTwoLayerFrame(opaqueOnly, 2, 1, 24, {{Fill(2, 0x123456)}}, {});
    MakeTwoLayerFrame(alphaOnly, 2, 1, 24, {}, {{Fill(2, 0xffffff, 255)}});
    CCanvas first(2, 1, 24), second(2, 1, 24);
    first.Frame().DrawFrameAt(&opaqueOnly, 0, 0, &Mask());
    second.Frame().DrawFrameAt(&alphaOnly, 0, 0, &Mask());
    EXPECT_EQ(first.Pixels(), (std::vector<uint32_t>{0x123456, 0x123456}));
    // The opaque layer arrives exactly, but the alpha layer is blended even at alpha 255 and ends
    // one step short of white, in line with 255 x 255 / 256 = 254 = 0xfe.
    EXPECT_EQ(second.Pixels(), (std::vector<uint32_t>{0xfefefe, 0xfefefe}));
}

TEST(TransparentMaskBlitType, PicturesOfATwoLayer24BitFrame)
{
    constexpr int32_t kWidth = 256, kHeight = 96;
    CFrame skin;
    EncodeTwoLayerFrame(skin, MakeSkinPicture(kWidth, kHeight), kWidth, kHeight, 24);
    for (const auto& [name, depth, opacity] : {std::tuple{"mask-two-layer-24-onto-24", 24, 1.0f},
                                               std::tuple{"mask-two-layer-24-onto-32-dimmed", 32, 0.4f}}) {
        CCanvas canvas(kWidth, kHeight, depth);
        // Squares of 8 pixels make translucency visible against the backdrop: (8, 0) gets 0xcccccc
        // and (8, 8) gets 0x808080.
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                canvas.Set(x, y, ((x / 8 + y / 8) & 1) ? 0xcccccc : 0x808080);
        CMaskOpacity scope(opacity);
        canvas.Frame().DrawFrameAt(&skin, 0, 0, &Mask());
        EXPECT_TRUE(canvas.CanariesIntact());
        EXPECT_FALSE(ZmWriteTestPicture(name, canvas.Frame(), 2).empty());
    }
}

} // namespace
