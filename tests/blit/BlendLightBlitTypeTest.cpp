/*
 * Checks the two light blend types, which register the same routines but hold different blend
 * tables. 16-bit frames at full opacity draw as in the normal type, and dimmed ones are blended in
 * groups of four. 8-bit frames look up table[source x 256 + destination], where later passes of a
 * five-plane frame take the source's row from one of four shared offset tables. Blend and offset
 * tables are global and follow the display palette, so the fixtures fill them before a test and
 * they must be empty again for the tests that expect source pixels to be copied.
 */
#include "blit/BlendLightBlitType.h"

#include "blit/NormalBlitType.h"
#include "blit/OpacityTables.h"
#include "blit/PixelBlends.h"
#include "blit/SpanTables.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/IntRect.h"
#include "tests/blit/BlitTestSupport.h"
#include "tests/blit/LightBlendRoutines.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/PaletteFixtures.h"
#include "tests/graphics/RleFixtures.h"
#include "tests/support/PngWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(BlendLightBlitType, BothInstancesRegisterTheirEightRoutinesInOrder)
{
    ExpectLightBlendRoutines(GetBlendBlackBiasBlitType(), &NormalBlitRleAlpha16To16, &NormalBlitRleAlpha16To16Mmx);
    ExpectLightBlendRoutines(GetBlendTestLightBlitType(), &NormalBlitRleAlpha16To16, &NormalBlitRleAlpha16To16Mmx);
}

TEST(BlendLightBlitType, SixteenBitFramesAtFullOpacityDrawAsNormal)
{
    std::mt19937 random(3);
    CCanvas source(37, 5, 16), normal(37, 5, 16), light(37, 5, 16);
    source.FillRandom(random);
    normal.FillRandom(random);
    // The same starting pixels on both canvases make any pixel that only one of the types writes
    // show up as a difference.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 37; ++x)
            light.Set(x, y, normal.Get(x, y));
    normal.Frame().DrawFrameAt(&source.Frame(), 0, 0, &GetNormalBlitType());
    light.Frame().DrawFrameAt(&source.Frame(), 0, 0, &GetBlendBlackBiasBlitType());
    EXPECT_EQ(light.Pixels(), normal.Pixels());
    EXPECT_TRUE(light.CanariesIntact());
}

TEST(BlendLightBlitType, DimmedRowsBlendInGroupsOfFourFromEachRowStart)
{
    // Rows of 6 that follow each other in memory: every row splits anew into a group
    // of four by Blend565Mmx and two pixels by Blend565, all at the map's entry 255.
    std::mt19937 random(11);
    // Without a gap between the rows, a routine that took all 18 pixels as one run would put
    // pixels 4 and 5 of a row into a group with pixels 0 and 1 of the next.
    CCanvas source(6, 3, 16, 0), group(6, 3, 16, 0), scalar(6, 3, 16, 0);
    source.FillRandom(random);
    group.FillRandom(random);
    // The blit overwrites the canvas, so the expected values need a copy of the old destination.
    const std::vector<uint32_t> before = group.Pixels();
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x)
            scalar.Set(x, y, group.Get(x, y));
    COpacityScope opacity(GetBlendBlackBiasBlitType(), 0.6f);
    ASSERT_EQ(GetBlendBlackBiasBlitType().GetAlphaMap()[255], 153u);
    const CIntRect rect{0, 0, 6, 3};
    // The routines use a global pointer to the alpha map, and a blit must leave it as it found it.
    const uint32_t* map = g_CurrentAlphaMap;
    BlendLightBlit16To16Mmx(&source.Frame(), rect, &group.Frame(), rect, &GetBlendBlackBiasBlitType());
    // The normal routine is given the light type on purpose: it takes its alpha map from the type
    // passed in, so it blends at 153 as well.
    NormalBlit16To16(&source.Frame(), rect, &scalar.Frame(), rect, &GetBlendBlackBiasBlitType());
    EXPECT_EQ(g_CurrentAlphaMap, map);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            const uint32_t d = before[size_t(y) * 6 + size_t(x)], s = source.Get(x, y);
            // The two blend functions are kept apart here because the grouped one need not give
            // the same bits as the scalar one.
            EXPECT_EQ(group.Get(x, y), x < 4 ? Blend565Mmx(d, s, 153) : Blend565(d, s, 153)) << x << "," << y;
            EXPECT_EQ(scalar.Get(x, y), Blend565(d, s, 153)) << x << "," << y;
        }
    }
    // Rows of 3 or fewer pixels are all done singly.
    CCanvas narrow(3, 1, 16);
    narrow.Fill(0);
    BlendLightBlit16To16Mmx(&source.Frame(), CIntRect{0, 0, 3, 1}, &narrow.Frame(), CIntRect{0, 0, 3, 1},
                            &GetBlendBlackBiasBlitType());
    for (int32_t x = 0; x < 3; ++x)
        EXPECT_EQ(narrow.Get(x, 0), Blend565(0, source.Get(x, 0), 153)) << x;
}

// A blend table T of the type with T[s x 256 + d] = (s x 7 + d x 3) & 255, and offset
// table k adding (k x 40 + s) x 256 - so every lookup is recognisable.
class BlendLightTables : public CColorTablesTest
{
protected:
    // Both types get the same table, so one set of expected values serves for either. The contents
    // replace those that a palette would give.
    void SetUp() override
    {
        for (CBlitType* type : {static_cast<CBlitType*>(&GetBlendBlackBiasBlitType()),
                                static_cast<CBlitType*>(&GetBlendTestLightBlitType())}) {
            CColorTable* table = type->GetColorTable();
            table->SetKind(CColorTable::kKindBlend);
            for (uint32_t i = 0; i < 65536; ++i)
                table->GetData()[i] = uint8_t(T(i));
        }
        int32_t* offsets[] = {g_BlendSourceOffsets1, g_BlendSourceOffsets2, g_BlendSourceOffsets3,
                              g_BlendSourceOffsets4};
        for (int32_t k = 0; k < 4; ++k)
            for (int32_t s = 0; s < 256; ++s)
                offsets[k][s] = (((k + 1) * 40 + s) & 255) * 256;
    }
    void TearDown() override
    {
        // The base class empties the tables, and the check after it guards the tests that rely on
        // a type without a table.
        CColorTablesTest::TearDown();
        EXPECT_FALSE(GetBlendBlackBiasBlitType().GetColorTable()->HasData());
    }
    // The byte expected at a table index, for example T(3 x 256 + 7) = 3 x 7 + 7 x 3 = 42.
    static uint32_t T(uint32_t index) { return ((index >> 8) * 7 + (index & 255) * 3) & 255; }
    // The result of pass k, from 1 to 4, for source s over destination d. Band(1, 11, 200) reads
    // row 51: 51 x 7 + 200 x 3 = 957, which is 189 in 8 bits.
    static uint32_t Band(uint32_t k, uint32_t s, uint32_t d) { return T(((k * 40 + s) & 255) * 256 + d); }
};

TEST_F(BlendLightTables, RawEightBitPixelsBlendThroughTheTableAtAnyOpacity)
{
    CFrame source;
    source.Create(1, 1, 8);
    source.GetPixels()[0] = 3;
    // Opacity has no effect on raw 8-bit pixels: even at 0 the pixel is blended in full.
    for (float opacity : {1.0f, 0.6f, 0.0f}) {
        CCanvas canvas(1, 1, 8);
        canvas.Set(0, 0, 7);
        COpacityScope scope(GetBlendTestLightBlitType(), opacity);
        canvas.Frame().DrawFrameAt(&source, 0, 0, &GetBlendTestLightBlitType());
        EXPECT_EQ(canvas.Get(0, 0), T(3 * 256 + 7)) << opacity;
        // The current table is a global that must be null again once the draw is over.
        EXPECT_EQ(g_CurrentColorTable, nullptr);
    }
}

TEST_F(BlendLightTables, FivePlaneFramesDrawEachPassThroughItsOwnLookup)
{
    // Plane k holds index 10 + k at column k, over index 200.
    std::vector<CRleRow> planes[5];
    // Each plane has one pixel in a column of its own, so every column shows which lookup its
    // plane went through.
    for (uint32_t k = 0; k < 5; ++k)
        planes[k] = {{Skip(k), Literal({10 + k}), Skip(4 - k)}};
    CFrame source;
    MakeFivePlaneFrame(source, 5, 1, planes);
    const uint32_t d = 200;
    const struct
    {
        float m_Opacity;
        std::vector<uint32_t> m_Expected;
    } cases[] = {
        {1.0f, {T(10 * 256 + d), Band(1, 11, d), Band(2, 12, d), Band(3, 13, d), Band(4, 14, d)}},
        // Shift 2: planes 0, 1 and 2 in passes 2, 3 and 4; planes 3 and 4 not drawn.
        {0.6f, {Band(2, 10, d), Band(3, 11, d), Band(4, 12, d), d, d}},
        // Shift 5: nothing.
        {0.05f, {d, d, d, d, d}},
    };
    for (CBlitType* type : {static_cast<CBlitType*>(&GetBlendBlackBiasBlitType()),
                            static_cast<CBlitType*>(&GetBlendTestLightBlitType())}) {
        for (const auto& c : cases) {
            CCanvas canvas(5, 1, 8);
            canvas.Fill(d);
            COpacityScope opacity(*type, c.m_Opacity);
            canvas.Frame().DrawFrameAt(&source, 0, 0, type);
            EXPECT_EQ(canvas.Pixels(), c.m_Expected) << c.m_Opacity;
            EXPECT_TRUE(canvas.CanariesIntact());
        }
    }
    // Fill packets take the same lookups, and clipped rows too.
    std::vector<CRleRow> fills[5];
    fills[0] = {{Fill(5, 9)}};
    fills[1] = {{Skip(5)}};
    CFrame filled;
    MakeFivePlaneFrame(filled, 5, 1, fills);
    CCanvas canvas(5, 1, 8);
    canvas.Fill(d);
    // The clip starts one pixel into the fill of five and takes three, so columns 3 and 4 of the
    // canvas keep their value. Each drawn pixel is 9 x 7 + 200 x 3 = 663, or 151 in 8 bits.
    CIntRect sourceRect{1, 0, 4, 1}, destinationRect{0, 0, 3, 1};
    canvas.Frame().Draw(&filled, sourceRect, destinationRect, &GetBlendBlackBiasBlitType());
    EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{T(9 * 256 + d), T(9 * 256 + d), T(9 * 256 + d), d, d}));
}

TEST(BlendLightBlitType, WithoutATableEightBitSourcesAreCopied)
{
    // The tables are shared by all tests, so this makes sure that none before has left one filled.
    ASSERT_FALSE(GetBlendBlackBiasBlitType().GetColorTable()->HasData());
    CFrame source;
    source.Create(2, 1, 8);
    source.GetPixels()[0] = 3;
    source.GetPixels()[1] = 250;
    CCanvas canvas(2, 1, 8);
    canvas.Fill(7);
    canvas.Frame().DrawFrameAt(&source, 0, 0, &GetBlendBlackBiasBlitType());
    EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{3, 250}));

    std::vector<CRleRow> planes[5];
    planes[0] = {{Literal({4}), Skip(1)}};
    // A pixel of plane 2 is copied as the plain index 6. Without a table its pass does not change
    // the index.
    planes[2] = {{Skip(1), Fill(1, 6)}};
    CFrame five;
    MakeFivePlaneFrame(five, 2, 1, planes);
    canvas.Fill(7);
    canvas.Frame().DrawFrameAt(&five, 0, 0, &GetBlendBlackBiasBlitType());
    EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{4, 6}));
}

TEST(BlendLightBlitType, PairsWithoutARoutineDrawNothing)
{
    const struct
    {
        int32_t m_SourceDepth;
        uint32_t m_Encoding;
        int32_t m_DestinationDepth;
    } cases[] = {{8, 0, 16}, {8, 0, 24}, {16, 0, 8}, {16, 0, 24}, {16, 0, 32}, {24, 0, 16},
                 {24, 0, 32}, {8, 2, 16}, {16, 4, 24}, {16, 4, 32}, {24, 4, 32}};
    for (const auto& c : cases) {
        CFrame source;
        StartRleFrame(source, 1, 1, c.m_SourceDepth, c.m_Encoding);
        EXPECT_EQ(GetBlendBlackBiasBlitType().FindRoutine(c.m_SourceDepth, int32_t(c.m_Encoding),
                                                          c.m_DestinationDepth, 0),
                  nullptr)
            << c.m_SourceDepth << " " << c.m_Encoding << " " << c.m_DestinationDepth;
    }
    CFrame source;
    source.Create(1, 1, 16);
    P16::Store(source.GetPixels(), 0xffff);
    CCanvas canvas(1, 1, 24);
    canvas.Set(0, 0, 0x123456);
    // A draw without a matching routine must leave the canvas as it was and not fall back to
    // another depth.
    canvas.Frame().DrawFrameAt(&source, 0, 0, &GetBlendBlackBiasBlitType());
    EXPECT_EQ(canvas.Get(0, 0), 0x123456u);
}

// A palette where the light rules land on entries exactly: black (0 and 1), red 248,
// green 248, yellow (their sum), dark red 120, and blue everywhere else.
class LightTablesFromPalette : public CColorTablesTest
{
protected:
    void SetUp() override
    {
        CColorTable palette;
        // The channels 248 and 120 are multiples of 8, so they pass through 5 bits per channel
        // without loss.
        FillPalette(palette, [](int i, int& r, int& g, int& b) {
            const int colours[6][3] = {{0, 0, 0}, {0, 0, 0}, {248, 0, 0}, {0, 248, 0}, {248, 248, 0}, {120, 0, 0}};
            r = i < 6 ? colours[i][0] : 0;
            g = i < 6 ? colours[i][1] : 0;
            b = i < 6 ? colours[i][2] : 248;
        });
        // Setting the palette is what builds the blend tables of both types and the shared offset
        // tables.
        SetDisplayPalette(palette);
    }
    // Reads the blend table directly, with the source as the row and the destination as the
    // column.
    static uint32_t At(CBlitType& type, uint32_t s, uint32_t d) { return type.GetColorTable()->GetData()[s * 256 + d]; }
    // Entries 0 and 1 are both black, and the tests expect a search for black to give entry 1.
    static constexpr uint32_t kBlack = 1, kRed = 2, kGreen = 3, kYellow = 4, kDarkRed = 5;
};

TEST_F(LightTablesFromPalette, TheTablesFollowTheirRulesAndEmptyWithThePalette)
{
    CBlitType& bias = GetBlendBlackBiasBlitType();
    CBlitType& test = GetBlendTestLightBlitType();
    EXPECT_EQ(At(bias, kRed, kGreen), kYellow);    // light adds up
    EXPECT_EQ(At(bias, kBlack, kDarkRed), kDarkRed); // a black source leaves it
    // 120 + 120 = 240 is 8 away from red 248 but 120 away from dark red.
    EXPECT_EQ(At(bias, kDarkRed, kDarkRed), kRed); // 240 is nearest to 248
    EXPECT_EQ(At(test, kDarkRed, kRed), kRed);     // the lighter of the two
    EXPECT_EQ(At(test, kRed, kDarkRed), kRed);
    // The lighter value is taken for each channel on its own, so red and green give yellow here
    // too.
    EXPECT_EQ(At(test, kRed, kGreen), kYellow);
    // The bands keep 4/5 of red (198: nearest red) and 1/5 (50: nearest black).
    EXPECT_EQ(g_BlendSourceOffsets1[kRed], int32_t(kRed * 256));
    EXPECT_EQ(g_BlendSourceOffsets4[kRed], int32_t(kBlack * 256));

    CColorTable empty;
    // An empty palette has to clear the derived tables too, or later draws would blend with the
    // old colours.
    SetDisplayPalette(empty);
    EXPECT_FALSE(bias.GetColorTable()->HasData());
    EXPECT_FALSE(test.GetColorTable()->HasData());
    EXPECT_EQ(g_BlendSourceOffsets1[kRed], 0);
}

TEST_F(LightTablesFromPalette, EqualTablesAndOpacitiesDrawTheSamePixels)
{
    // With equal tables nothing is left to tell the types apart, so any difference in the pixels
    // would come from the routines.
    GetBlendTestLightBlitType().GetColorTable()->CopyFrom(*GetBlendBlackBiasBlitType().GetColorTable());
    std::mt19937 random(5);
    CCanvas source(23, 4, 8), bias(23, 4, 8), test(23, 4, 8);
    source.FillRandom(random);
    bias.FillRandom(random);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 23; ++x)
            test.Set(x, y, bias.Get(x, y));
    bias.Frame().DrawFrameAt(&source.Frame(), 0, 0, &GetBlendBlackBiasBlitType());
    test.Frame().DrawFrameAt(&source.Frame(), 0, 0, &GetBlendTestLightBlitType());
    EXPECT_EQ(bias.Pixels(), test.Pixels());
}

// The dimmed look: a skin picture drawn with "Blend Black Bias" at 0.6 beside the
// same at full opacity, over a checkerboard.
TEST(BlendLightBlitType, PicturesOfTheDimmedLook)
{
    constexpr int32_t kWidth = 256, kHeight = 96;
    CFrame skin;
    EncodeTwoLayerFrame(skin, MakeSkinPicture(kWidth, kHeight), kWidth, kHeight, 16);
    CFrame flat;
    flat.Create(kWidth, kHeight, 16);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            P16::Store(flat.GetPixels() + 2 * (size_t(y) * kWidth + size_t(x)),
                       (uint32_t(x / 8) << 11) | (uint32_t(y * 63 / kHeight) << 5) | 0x1f);
    for (float opacity : {1.0f, 0.6f}) {
        // The two sources take different routines: the skin is an encoded two-layer frame, the
        // flat one holds raw 16-bit pixels.
        for (CFrame* source : {&skin, &flat}) {
            CCanvas canvas(kWidth, kHeight, 16);
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                    canvas.Set(x, y, ((x / 8 + y / 8) & 1) ? 0xce59 : 0x8410);
            COpacityScope scope(GetBlendBlackBiasBlitType(), opacity);
            canvas.Frame().DrawFrameAt(source, 0, 0, &GetBlendBlackBiasBlitType());
            EXPECT_TRUE(canvas.CanariesIntact());
            // Source and opacity both go into the name, so the four pictures do not overwrite each
            // other. The comparison with 1.0f is exact because the value comes straight from the
            // list above.
            const std::string name = std::string("blend-black-bias-") + (source == &skin ? "skin" : "raw") +
                                     (opacity == 1.0f ? "" : "-60");
            EXPECT_FALSE(ZmWriteTestPicture(name, canvas.Frame(), 2).empty());
        }
    }
}

} // namespace
