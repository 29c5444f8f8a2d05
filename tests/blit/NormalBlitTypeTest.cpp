/*
 * Checks how the Normal type draws, from its registered routines through single converted pixels
 * to clipped rows, plane shifts and whole pictures. Single-pixel cases run through DrawOnePixel,
 * while the row and picture tests build run-length frames and read the canvas back. The tests
 * share the one type object that GetNormalBlitType returns, and both the opacity and the type's
 * own palette are set on that object before a draw. A palette put there must therefore be removed
 * again before the next test. Tests that need a display palette use the NormalPalette fixture.
 */
#include "blit/NormalBlitType.h"

#include "blit/OpacityTables.h"
#include "blit/PaletteTables.h"
#include "blit/PixelBlends.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/ColorTable.h"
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

TEST(NormalBlitType, RegistersItsNineteenRoutinesInOrder)
{
    // Only the entry for 16-bit frames with an alpha layer depends on the processor, so the
    // expected table is built at run time around this choice.
    const DrawRoutine twoLayer16 =
        CCpuInfo::GetInstance().HasMmx() ? &NormalBlitRleAlpha16To16Mmx : &NormalBlitRleAlpha16To16;
    // The second number of an entry is 0 for raw sources, 2 for the 8-bit run-length ones and 4
    // for 16-bit frames with an alpha layer. No entry takes 32 bits onto 16 or 8, which is why the
    // pixel cases further down expect those destinations unchanged.
    const CBlitterEntry expected[] = {
        {8, 0, 8, 0, &NormalBlit8To8},       {8, 0, 16, 0, &NormalBlit8To16},     {8, 0, 24, 0, &NormalBlit8To24},
        {8, 0, 32, 0, &NormalBlit8To32},     {16, 0, 8, 0, &NormalBlit16To8},     {16, 0, 16, 0, &NormalBlit16To16},
        {16, 0, 24, 0, &NormalBlit16To24},   {16, 0, 32, 0, &NormalBlit16To32},   {24, 0, 8, 0, &NormalBlit24To8},
        {24, 0, 16, 0, &NormalBlit24To16},   {24, 0, 24, 0, &NormalBlit24To24},   {24, 0, 32, 0, &NormalBlit24To32},
        {32, 0, 24, 0, &NormalBlit32To24},   {32, 0, 32, 0, &NormalBlit32To32},   {8, 2, 8, 0, &NormalBlitRle8To8},
        {8, 2, 16, 0, &NormalBlitRle8To16},  {16, 4, 16, 0, twoLayer16},          {16, 4, 24, 0, &NormalBlitRleAlpha16To24},
        {16, 4, 32, 0, &NormalBlitRleAlpha16To32},
    };
    ExpectRoutines(GetNormalBlitType(), expected);
}

// One raw source pixel drawn with Normal onto one destination pixel.
struct CPixelCase
{
    const char* m_What;
    int32_t m_SourceDepth;
    // Raw value in the source's own depth: a palette index, a 5-6-5 pixel, 0xRRGGBB, or the same
    // with alpha in the top byte.
    uint32_t m_Source;
    int32_t m_DestinationDepth;
    uint32_t m_Destination;
    float m_Opacity;
    // Read by the loops over case tables and not by DrawOnePixel, so calls that compare the
    // returned pixel themselves can put any value here.
    uint32_t m_Expected;
};

// Stores the raw value into a 1x1 frame, draws it over a 1x1 canvas already holding the
// destination value, and returns what the canvas then holds. The depth divided by 8 gives the
// bytes to store, so 24 bits store 3.
uint32_t DrawOnePixel(const CPixelCase& c)
{
    CFrame source;
    source.Create(1, 1, c.m_SourceDepth);
    StorePixelOf(source.GetPixels(), c.m_Source, c.m_SourceDepth / 8);
    CCanvas canvas(1, 1, c.m_DestinationDepth);
    canvas.Set(0, 0, c.m_Destination);
    // The draw call takes no opacity argument; the value is set on the type, so this has to come
    // before DrawFrameAt.
    COpacityScope opacity(GetNormalBlitType(), c.m_Opacity);
    canvas.Frame().DrawFrameAt(&source, 0, 0, &GetNormalBlitType());
    EXPECT_TRUE(canvas.CanariesIntact()) << c.m_What;
    return canvas.Get(0, 0);
}

TEST(NormalBlitType, ConvertsRawPixelsByTheRuleOfTheirPair)
{
    // The opacity becomes a level out of 255: 0.6 gives 153, so white over black ends at 0x99, and
    // 0.999 gives 255. Red 11 must widen to 0x5b (91), where a plain shift would give 88 and
    // repeating the top bits 90. At 0.999 a white 5-6-5 pixel over black reaches only 30, 62 and
    // 30, which is 0xf7de.
    const CPixelCase cases[] = {
        {"16 to 24 of white", 16, 0xffff, 24, 0, 1.0f, 0xffffff},
        {"16 to 24 of red, green and blue 1 (bytes B, G, R)", 16, 0x0821, 24, 0, 1.0f, 0x080408},
        {"16 to 24 of red 11", 16, 0x5800, 24, 0, 1.0f, 0x5b0000},
        {"16 to 32 is opaque", 16, 0x0000, 32, 0x12345678, 1.0f, 0xff000000},
        {"24 to 32 sets alpha 255 also on black", 24, 0x000000, 32, 0x00abcdef, 1.0f, 0xff000000},
        {"24 to 16 rounds each channel", 24, 0xfcfdfe, 16, 0, 1.0f, 0xffff},
        {"24 to 16 of (3, 1, 3) is black", 24, 0x030103, 16, 0xffff, 1.0f, 0},
        {"32 to 24, alpha 253 copies", 32, 0xfd102030, 24, 0x405060, 1.0f, 0x102030},
        {"32 to 24, alpha 252 blends by 252/255", 32, 0xfcffffff, 24, 0x000000, 1.0f, 0xfcfcfc},
        {"32 to 24, alpha 252 over white truncates towards zero", 32, 0xfc000000, 24, 0xffffff, 1.0f, 0x030303},
        {"32 to 24, alpha 0 leaves the destination", 32, 0x00ffffff, 24, 0x123456, 1.0f, 0x123456},
        {"32 to 24 below 1.0: alpha 5 is never drawn", 32, 0x05ffffff, 24, 0x123456, 0.999f, 0x123456},
        {"32 to 24 below 1.0: alpha 255 at level 255 copies", 32, 0xff102030, 24, 0x405060, 0.999f, 0x102030},
        {"32 to 24 at 0.6: weight 153 blends", 32, 0xffffffff, 24, 0x000000, 0.6f, 0x999999},
        {"32 to 32 copies a transparent pixel", 32, 0x00ffffff, 32, 0xff000000, 1.0f, 0x00ffffff},
        {"32 to 32 copies at any opacity", 32, 0x80102030, 32, 0, 0.4f, 0x80102030},
        {"16 to 16 copies", 16, 0xffff, 16, 0, 1.0f, 0xffff},
        {"16 to 16 at 0.999 blends (full weight stops short)", 16, 0xffff, 16, 0, 0.999f, 0xf7de},
        {"16 to 16 at 0.6 blends by the level's full weight", 16, 0xffff, 16, 0, 0.6f, Blend565(0, 0xffff, 153)},
        {"24 to 24 copies at any opacity", 24, 0x010203, 24, 0, 0.4f, 0x010203},
        {"32 onto 16 bits is not drawn", 32, 0xffffffff, 16, 0x1234, 1.0f, 0x1234},
        {"32 onto 8 bits is not drawn", 32, 0xffffffff, 8, 0x12, 1.0f, 0x12},
    };
    for (const CPixelCase& c : cases)
        EXPECT_EQ(DrawOnePixel(c), c.m_Expected) << c.m_What;
}

// Gives each test a grey display palette in which index i has the colour (i, i, i), so index 77 is
// expected as 0x4d4d4d.
class NormalPalette : public CColorTablesTest
{
protected:
    void SetUp() override
    {
        FillGreyPalette(m_Palette);
        SetDisplayPalette(m_Palette);
    }
    CColorTable m_Palette;
};

TEST_F(NormalPalette, EightBitSourcesTakeTheirColoursFromThePalette)
{
    // The blend table is indexed by destination * 256 + source, so index 250 over index 0 reads
    // entry 250 of row 0.
    const CPixelCase cases[] = {
        {"8 to 16", 8, 200, 16, 0, 1.0f, Rgb565Index(200, 200, 200)},
        {"8 to 24 through the display palette", 8, 77, 24, 0, 1.0f, 0x4d4d4d},
        {"8 to 32 is opaque", 8, 0, 32, 0, 1.0f, 0xff000000},
        {"8 to 8 copies the index", 8, 9, 8, 3, 1.0f, 9},
        {"8 to 8 below 1.0 mixes through table A", 8, 250, 8, 0, 0.5f,
         g_BlendTableA.GetData()[0 * 256 + 250]},
    };
    for (const CPixelCase& c : cases)
        EXPECT_EQ(DrawOnePixel(c), c.m_Expected) << c.m_What;

    // The type's own palette comes first.
    CColorTable own;
    // Every index maps to the same colour, so index 77 yields 0x010203 only if this palette is
    // used; the grey display palette would yield 0x4d4d4d.
    FillPalette(own, [](int, int& r, int& g, int& b) { r = 1, g = 2, b = 3; });
    GetNormalBlitType().GetColorTable()->CopyFrom(own);
    EXPECT_EQ(DrawOnePixel({"own palette", 8, 77, 24, 0, 1.0f, 0}), 0x010203u);
    // The palette sits on the shared type and would override the display palette in later tests.
    // The check above is an EXPECT, so this line is reached even when it fails.
    GetNormalBlitType().GetColorTable()->SetKind(CColorTable::kKindNone);
}

// Uses plain TEST rather than the fixture, so no palette is installed here. The nonzero
// destinations tell a pixel drawn black from one left alone.
TEST(NormalBlitType, EightBitSourcesWithoutAnyPaletteDrawBlackAndCopy)
{
    // No palette, no blend table, no inverse maps: nothing is read through them.
    EXPECT_EQ(DrawOnePixel({"8 to 24", 8, 77, 24, 0x123456, 1.0f, 0}), 0u);
    EXPECT_EQ(DrawOnePixel({"8 to 8 below 1.0 copies", 8, 77, 8, 5, 0.5f, 77}), 77u);
    EXPECT_EQ(DrawOnePixel({"16 to 8", 16, 0xffff, 8, 5, 1.0f, 0}), 0u);
    EXPECT_EQ(DrawOnePixel({"24 to 8", 24, 0xffffff, 8, 5, 1.0f, 0}), 0u);
}

TEST(NormalBlitType, EveryDrawerBelowFullOpacityLeavesTheAlphaMapAsItFoundIt)
{
    // The pointer itself is compared, not the map's contents; the drawn pixel is of no interest
    // and is dropped.
    const uint32_t* before = g_CurrentAlphaMap;
    DrawOnePixel({"24 to 32", 24, 0, 32, 0, 0.4f, 0});
    EXPECT_EQ(g_CurrentAlphaMap, before);
}

// Row 0 of a two-layer 16-bit frame of width 12: a literal of five pixels, a skip of
// two, a fill of five; drawn with its left edge cut at 3 and its right edge at 10.
TEST(NormalBlitType, ClippedRowsDrawOnlyTheVisiblePartOfEachPacket)
{
    CFrame source;
    MakeTwoLayerFrame(source, 12, 1, 16, {{Literal({1, 2, 3, 4, 5}), Skip(2), Fill(5, 9)}}, {});
    CCanvas canvas(12, 1, 16);
    canvas.Fill(0xeeee);
    // The right edge is exclusive, so columns 3 to 9 are drawn. The literal covers columns 0 to 4
    // and shows its 4 and 5, the skip keeps columns 5 and 6, and the fill, starting at 7, shows
    // three of its five pixels.
    CIntRect sourceRect{3, 0, 10, 1}, destinationRect{3, 0, 10, 1};
    ASSERT_TRUE(canvas.Frame().Draw(&source, sourceRect, destinationRect, &GetNormalBlitType()));
    const std::vector<uint32_t> expected = {0xeeee, 0xeeee, 0xeeee, 4, 5, 0xeeee, 0xeeee, 9, 9, 9, 0xeeee, 0xeeee};
    EXPECT_EQ(canvas.Pixels(), expected);
    EXPECT_TRUE(canvas.CanariesIntact());
}

// Plane k of a five-plane frame holds index 10 + k at column k; the destination holds
// index 200 everywhere.
TEST_F(NormalPalette, APlaneShiftMovesEveryPlaneTowardsTransparency)
{
    std::vector<CRleRow> planes[5];
    // Each row adds up to the frame width of 5 (k + 1 + 4 - k), and no two planes share a column,
    // so each result pixel comes from one plane alone.
    for (uint32_t k = 0; k < 5; ++k)
        planes[k] = {{Skip(k), Literal({10 + k}), Skip(4 - k)}};
    CFrame source;
    MakeFivePlaneFrame(source, 5, 1, planes);
    const uint8_t* a = g_BlendTableA.GetData();
    const uint8_t* b = g_BlendTableB.GetData();
    const uint32_t d = 200;
    // Swapping row and column swaps the roles of source and destination, so tables A and B serve
    // two planes each. With shift 2, plane 0 uses the lookup plane 2 has at full opacity, b[d *
    // 256 + source], and planes 3 and 4 fall off the end and leave 200.
    const struct
    {
        float m_Opacity;
        std::vector<uint32_t> m_Expected;
    } cases[] = {
        {1.0f, {10, a[d * 256 + 11], b[d * 256 + 12], b[13 * 256 + d], a[14 * 256 + d]}},
        // Shift 2: plane 0 through tables 4 and 5, plane 1 through 6 and 7, plane 2
        // through 8 and 9, planes 3 and 4 not at all.
        {0.6f, {b[d * 256 + 10], b[11 * 256 + d], a[12 * 256 + d], d, d}},
        // Shift 5: nothing.
        {0.05f, {d, d, d, d, d}},
    };
    for (const auto& c : cases) {
        // A fresh canvas for each case, since the blends read the destination and must start from
        // index 200.
        CCanvas canvas(5, 1, 8);
        canvas.Fill(d);
        COpacityScope opacity(GetNormalBlitType(), c.m_Opacity);
        canvas.Frame().DrawFrameAt(&source, 0, 0, &GetNormalBlitType());
        EXPECT_EQ(canvas.Pixels(), c.m_Expected) << c.m_Opacity;
    }
}

TEST(NormalBlitType, TwoLayerFramesOntoWiderPixelsShowTheAlphaLayerOpaqueOrCarryItsAlpha)
{
    CFrame source;
    MakeTwoLayerFrame(source, 3, 1, 16, {{Fill(1, 0xffff), Skip(2)}},
                      {{Skip(1), Literal({0xf800, 0x001f}, {128, 7})}});
    CCanvas onto24(3, 1, 24), onto32(3, 1, 32);
    onto24.Fill(0x123456);
    onto32.Fill(0x12345678);
    // The expected values are the same at both opacities: the 24-bit canvas takes the alpha
    // layer's colours whole, and the 32-bit one stores alphas 128 and 7 as top bytes 0x80 and
    // 0x07.
    for (float opacity : {1.0f, 0.6f}) {
        COpacityScope scope(GetNormalBlitType(), opacity);
        onto24.Frame().DrawFrameAt(&source, 0, 0, &GetNormalBlitType());
        onto32.Frame().DrawFrameAt(&source, 0, 0, &GetNormalBlitType());
        EXPECT_EQ(onto24.Pixels(), (std::vector<uint32_t>{0xffffff, 0xff0000, 0x0000ff}));
        EXPECT_EQ(onto32.Pixels(), (std::vector<uint32_t>{0xffffffff, 0x80ff0000, 0x070000ff}));
    }
}

// What the frames of the menus look like drawn: a skin picture of two layers over a
// checkerboard, opaque and at 60 %, by both forms, and onto 24 and 32 bits.
TEST(NormalBlitType, PicturesOfATwoLayerFrameDrawnEveryWay)
{
    constexpr int32_t kWidth = 256, kHeight = 96;
    CFrame skin;
    EncodeTwoLayerFrame(skin, MakeSkinPicture(kWidth, kHeight), kWidth, kHeight, 16);
    // Squares are 8 pixels wide, and the one at the top left corner is dark because 0 / 8 + 0 / 8
    // is even.
    const auto checkerboard = [](CCanvas& canvas, uint32_t light, uint32_t dark) {
        for (int32_t y = 0; y < canvas.Height(); ++y)
            for (int32_t x = 0; x < canvas.Width(); ++x)
                canvas.Set(x, y, ((x / 8 + y / 8) & 1) ? light : dark);
    };
    struct
    {
        const char* m_Name;
        DrawRoutine m_Routine;
        int32_t m_Depth;
        float m_Opacity;
    } cases[] = {
        {"normal-two-layer-16-scalar", &NormalBlitRleAlpha16To16, 16, 1.0f},
        {"normal-two-layer-16-groups", &NormalBlitRleAlpha16To16Mmx, 16, 1.0f},
        {"normal-two-layer-16-scalar-60", &NormalBlitRleAlpha16To16, 16, 0.6f},
        {"normal-two-layer-16-groups-60", &NormalBlitRleAlpha16To16Mmx, 16, 0.6f},
        {"normal-two-layer-16-onto-24", &NormalBlitRleAlpha16To24, 24, 1.0f},
        {"normal-two-layer-16-onto-32", &NormalBlitRleAlpha16To32, 32, 1.0f},
    };
    for (const auto& c : cases) {
        CCanvas canvas(kWidth, kHeight, c.m_Depth);
        // The 5-6-5 values are the same two greys as the wide ones: 0x8410 holds 16, 32, 16 for
        // 0x808080, and 0xce59 holds 25, 50, 25 for 0xcccccc.
        checkerboard(canvas, c.m_Depth == 16 ? 0xce59 : 0xcccccc, c.m_Depth == 16 ? 0x8410 : 0x808080);
        COpacityScope opacity(GetNormalBlitType(), c.m_Opacity);
        // Calling the routine directly bypasses the type's own choice, so both 16-bit forms are
        // drawn in one run; the opacity still comes from the type passed in.
        c.m_Routine(&skin, CIntRect{0, 0, kWidth, kHeight}, &canvas.Frame(), CIntRect{0, 0, kWidth, kHeight},
                    &GetNormalBlitType());
        EXPECT_TRUE(canvas.CanariesIntact());
        // The panels' middles are opaque, the window is a 40 % mix with the board.
        const uint32_t middle = canvas.Get(kWidth / 8, kHeight / 2 - 28);
        // The sampled point is (32, 20), a dark square like the corner (4 + 2 is even), so on a
        // bare board the two pixels would be equal.
        EXPECT_NE(middle, canvas.Get(0, 0)) << c.m_Name;
        EXPECT_FALSE(ZmWriteTestPicture(c.m_Name, canvas.Frame(), 2).empty());
    }
}

} // namespace
