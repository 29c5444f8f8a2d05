/*
 * Tests the scaling blit from the inside out: first the lists that say which source pixels feed a
 * destination pixel and with what weight, then the filter and the tables that turn sums into
 * 16-bit fields, then whole frames. CAxisWeights builds the lists for one axis, and the shared
 * resampler keeps them for later draws with the same factors. The frame tests go through
 * BlitClipped with explicit rectangles, because this blit type is not in the registry. The last
 * test writes pictures to look at.
 */
#include "blit/ScaledBlitType.h"

#include "blit/BlitTypeRegistry.h"
#include "blit/FrameResampler.h"
#include "blit/NormalBlitType.h"
#include "blit/PixelAccess.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "tests/blit/BlitTestSupport.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/graphics/PaletteFixtures.h"
#include "tests/support/PngWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct CExpectedContributor
{
    int32_t m_SourceIndex;
    // Measured from the centre to the position before mirroring, so it keeps its sign and one
    // source pixel may stand in a list twice with different distances.
    float m_Distance; // the weight is the filter at this distance
};

// One list to check. For 4 to 8, list 1 has its centre at 1 x 4/8 = 0.5 and takes positions -1, 0,
// 1 and 2; -1 is mirrored to pixel 1, which gives the indices 1, 0, 1, 2.
struct CListCase
{
    uint32_t m_SourceLength;
    uint32_t m_DestinationLength;
    uint32_t m_Index;
    std::vector<CExpectedContributor> m_Contributors;
};

// Centres lie at i x (source / destination), without a half-pixel shift; sources are
// mirrored at both edges.
const CListCase kListCases[] = {
    {4, 8, 0, {{2, 2.0f}, {1, 1.0f}, {0, 0.0f}, {1, -1.0f}, {2, -2.0f}}},
    {4, 8, 1, {{1, 1.5f}, {0, 0.5f}, {1, -0.5f}, {2, -1.5f}}},
    {4, 8, 6, {{1, 2.0f}, {2, 1.0f}, {3, 0.0f}, {3, -1.0f}, {2, -2.0f}}},
    {4, 8, 7, {{2, 1.5f}, {3, 0.5f}, {3, -0.5f}, {2, -1.5f}}},
    {4, 4, 3, {{1, 2.0f}, {2, 1.0f}, {3, 0.0f}, {3, -1.0f}, {2, -2.0f}}},
};

TEST(ScaledBlitType, ContributorListsOfMagnification)
{
    for (const CListCase& c : kListCases) {
        SCOPED_TRACE(std::to_string(c.m_SourceLength) + " to " + std::to_string(c.m_DestinationLength) + ", list " +
                     std::to_string(c.m_Index));
        CAxisWeights weights;
        ASSERT_TRUE(weights.Build(c.m_SourceLength, c.m_DestinationLength,
                                  float(c.m_DestinationLength) / float(c.m_SourceLength)));
        const CContributorList& list = weights.GetList(c.m_Index);
        // An ASSERT, as the loop below indexes the list by the expected count and would read past
        // a shorter one.
        ASSERT_EQ(list.m_Count, c.m_Contributors.size());
        for (size_t k = 0; k < c.m_Contributors.size(); ++k) {
            // The two edges mirror differently: on the left -1 becomes 1 and pixel 0 is not
            // repeated, on the right of a length of 4 position 4 becomes 3 and the last pixel is.
            EXPECT_EQ(list.m_pContributors[k].m_SourceIndex, c.m_Contributors[k].m_SourceIndex) << k;
            // Exact equality is fair here: the distances are multiples of one half, which a float
            // holds exactly, and both sides use the same filter.
            EXPECT_EQ(list.m_pContributors[k].m_Weight, MitchellFilter(c.m_Contributors[k].m_Distance)) << k;
        }
    }
}

TEST(ScaledBlitType, ContributorListsOfMinification)
{
    // 8 to 4: the filter stretched to four source pixels either side, weights halved.
    CAxisWeights weights;
    ASSERT_TRUE(weights.Build(8, 4, 0.5f));
    const CContributorList& first = weights.GetList(0);
    // The centre is 0 and positions -4 to 4 are taken, the negative ones mirrored about pixel 0.
    const std::vector<int32_t> firstIndices{4, 3, 2, 1, 0, 1, 2, 3, 4};
    ASSERT_EQ(first.m_Count, firstIndices.size());
    for (uint32_t k = 0; k < first.m_Count; ++k) {
        EXPECT_EQ(first.m_pContributors[k].m_SourceIndex, firstIndices[k]) << k;
        const float distance = 0.0f - float(int32_t(k) - 4);
        // Halving the distance stretches the filter over twice as many pixels; halving the weight
        // keeps their sum near 1, so brightness is kept.
        EXPECT_EQ(first.m_pContributors[k].m_Weight, MitchellFilter(distance * 0.5f) * 0.5f) << k;
    }
    const CContributorList& last = weights.GetList(3);
    std::vector<int32_t> lastIndices;
    for (uint32_t k = 0; k < last.m_Count; ++k)
        lastIndices.push_back(last.m_pContributors[k].m_SourceIndex);
    // The centre is 3 x 8/4 = 6, with positions 2 to 10. Positions 8, 9 and 10 lie past the end
    // and fold back to 7, 6 and 5.
    EXPECT_EQ(lastIndices, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 7, 6, 5}));
}

// A single mirror leaves a source of 1 or 2 pixels: every index is held inside.
TEST(ScaledBlitType, TinySourcesAndDestinationsReadOnlyInsideTheSource)
{
    for (uint32_t source = 1; source <= 4; ++source)
        for (uint32_t destination = 1; destination <= 9; ++destination) {
            SCOPED_TRACE(std::to_string(source) + " to " + std::to_string(destination));
            CAxisWeights weights;
            ASSERT_TRUE(weights.Build(source, destination, float(destination) / float(source)));
            // With a source of 2, position -2 mirrors to 2, which is already past the last index
            // 1; such cases need the extra hold.
            for (uint32_t i = 0; i < weights.GetCount(); ++i) {
                const CContributorList& list = weights.GetList(i);
                for (uint32_t k = 0; k < list.m_Count; ++k) {
                    EXPECT_GE(list.m_pContributors[k].m_SourceIndex, 0);
                    EXPECT_LT(list.m_pContributors[k].m_SourceIndex, int32_t(source));
                }
            }
        }
    // And the pictures come out whole: one pixel blown up to 5 x 3 stays its colour.
    CFrame dot, big;
    MakeFrame16(dot, 1, 1, {0x7bef});
    big.Create(5, 3, 16);
    // All contributors are the one pixel here, so the colour survives only if their weights add up
    // to 1 and the packing rounds back to the same fields.
    big.BlitClipped(&dot, {0, 0, 1, 1}, {0, 0, 5, 3}, &GetScaledBlitType());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(P16::Load(PixelAt(big, x, y)), 0x7befu) << x << "," << y;
}

TEST(ScaledBlitType, TheFilterAndItsPacking)
{
    // On a pixel centre the weights are 8/9 and twice 1/18, which add up to 1. A flat colour
    // therefore stays, but a same-size draw is not a plain copy.
    EXPECT_FLOAT_EQ(MitchellFilter(0.0f), 8.0f / 9.0f);
    EXPECT_NEAR(MitchellFilter(1.0f), 1.0f / 18.0f, 1.0e-6f);
    EXPECT_EQ(MitchellFilter(2.0f), 0.0f);
    EXPECT_EQ(MitchellFilter(-0.75f), MitchellFilter(0.75f));
    EXPECT_LT(MitchellFilter(1.5f), 0.0f) << "the negative lobe";

    const auto pack = [](long double sum) {
        // The tables hold fields already shifted into place, so one index into each and two ORs
        // make a pixel. Sums below 0 or above 255 do occur, because of the filter's negative lobe,
        // and the tables hold them at 0 and at the field's top.
        const size_t i = size_t(ResampleTableIndex(sum));
        return g_ResampleRed5[i] | g_ResampleGreen6[i] | g_ResampleBlue5[i];
    };
    EXPECT_EQ(pack(-3.2L), 0u);
    EXPECT_EQ(pack(300.0L), 0xffffu);
    EXPECT_EQ(ResampleTableIndex(-1.0e9L), 0);
    EXPECT_EQ(ResampleTableIndex(1.0e9L), kResampleTableLength - 1);
    // Not-a-number must still give an index inside the tables.
    EXPECT_EQ(ResampleTableIndex(std::nanl("")), 0);
    // The single-precision products equal the exact rounding over the whole range.
    for (int32_t v = -kResampleTableBias; v < kResampleTableLength - kResampleTableBias; ++v) {
        const auto rounded = [v](int32_t maximum) {
            // 128 in five bits is 128 x 31 / 255 = 15.56, rounded to 16. Negative values and those
            // above 255 are held afterwards, as the tables reach beyond both ends.
            const int32_t r = int32_t(std::floor(double(v) * maximum / 255.0 + 0.5));
            return uint32_t(r < 0 ? 0 : r > maximum ? maximum : r);
        };
        const size_t i = size_t(v + kResampleTableBias);
        ASSERT_EQ(g_ResampleBlue5[i], rounded(31)) << v;
        ASSERT_EQ(g_ResampleGreen6[i], rounded(63) << 5) << v;
        ASSERT_EQ(g_ResampleRed5[i], rounded(31) << 11) << v;
    }
}

TEST(ScaledBlitType, SameSizeKeepsAFlatColourAndSoftensEdges)
{
    CFrame flat, out;
    MakeFrame16(flat, 16, 8, std::vector<uint16_t>(16 * 8, 0x7bef));
    out.Create(16, 8, 16);
    out.BlitClipped(&flat, {0, 0, 16, 8}, {0, 0, 16, 8}, &GetScaledBlitType());
    EXPECT_EQ(std::memcmp(out.GetPixels(), flat.GetPixels(), 16 * 8 * 2), 0);
    out.Create(40, 20, 16);
    out.BlitClipped(&flat, {0, 0, 16, 8}, {0, 0, 40, 20}, &GetScaledBlitType());
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x)
            ASSERT_EQ(P16::Load(PixelAt(out, x, y)), 0x7befu) << x << "," << y;

    // Black | white: the pixels beside the edge move towards each other.
    CFrame edge;
    std::vector<uint16_t> values(8 * 2, 0);
    for (int32_t i = 0; i < 16; ++i)
        values[size_t(i)] = (i % 8) >= 4 ? 0xffff : 0;
    MakeFrame16(edge, 8, 2, values);
    out.Create(8, 2, 16);
    out.BlitClipped(&edge, {0, 0, 8, 2}, {0, 0, 8, 2}, &GetScaledBlitType());
    // Pixel 0 sees only black, since its left neighbours are mirrored from the black half. Pixel 3
    // takes 1/18 of the white pixel 4, about 14 of 255, and pixel 4 loses as much; pixel 7 sees
    // only white.
    EXPECT_EQ(P16::Load(PixelAt(out, 0, 0)), 0u);
    EXPECT_NE(P16::Load(PixelAt(out, 3, 0)), 0u);
    EXPECT_NE(P16::Load(PixelAt(out, 4, 0)), 0xffffu);
    EXPECT_EQ(P16::Load(PixelAt(out, 7, 1)), 0xffffu);
}

TEST(ScaledBlitType, ResizingAgainByTheSameFactorsBuildsNoLists)
{
    CFrame source, out;
    MakeFrame16(source, 13, 7, std::vector<uint16_t>(13 * 7, 0x1234));
    out.Create(29, 11, 16);
    out.BlitClipped(&source, {0, 0, 13, 7}, {0, 0, 29, 11}, &GetScaledBlitType());
    // Only differences of this counter mean anything: the resampler is shared, so earlier tests
    // may have built lists too.
    const uint32_t builds = GetFrameResampler().GetWeightBuildCount();
    out.BlitClipped(&source, {0, 0, 13, 7}, {0, 0, 29, 11}, &GetScaledBlitType());
    EXPECT_EQ(GetFrameResampler().GetWeightBuildCount(), builds);
    out.Create(29, 12, 16);
    out.BlitClipped(&source, {0, 0, 13, 7}, {0, 0, 29, 12}, &GetScaledBlitType());
    EXPECT_EQ(GetFrameResampler().GetWeightBuildCount(), builds + 1) << "only the vertical axis changed";
}

TEST(ScaledBlitType, DrawsOnlyIntoTheDestinationRectangle)
{
    CFrame source;
    MakeFrame16(source, 6, 6, std::vector<uint16_t>(36, 0xf800));
    CCanvas canvas(30, 20, 16);
    canvas.Fill(0x001f);
    // The right and bottom edges are exclusive: columns 3 to 22 and rows 4 to 13 are drawn. Pure
    // red up to the border shows that no blue background is mixed in.
    canvas.Frame().BlitClipped(&source, {0, 0, 6, 6}, {3, 4, 23, 14}, &GetScaledBlitType());
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 30; ++x) {
            const bool inside = x >= 3 && x < 23 && y >= 4 && y < 14;
            ASSERT_EQ(canvas.Get(x, y), inside ? 0xf800u : 0x001fu) << x << "," << y;
        }
    EXPECT_TRUE(canvas.CanariesIntact());

    // Empty rectangles draw nothing.
    canvas.Fill(0x001f);
    // The first call has no source columns, the second no destination columns.
    canvas.Frame().BlitClipped(&source, {0, 0, 0, 6}, {3, 4, 23, 14}, &GetScaledBlitType());
    canvas.Frame().BlitClipped(&source, {0, 0, 6, 6}, {3, 4, 3, 14}, &GetScaledBlitType());
    EXPECT_EQ(canvas.Pixels(), std::vector<uint32_t>(30 * 20, 0x001f));
}

TEST(ScaledBlitType, IsReachedDirectlyAndNotByName)
{
    EXPECT_FALSE(GetScaledBlitType().IsUnscaled());
    EXPECT_TRUE(GetNormalBlitType().IsUnscaled());
    const CBlitterEntry expected[] = {{8, 0, 8, 0, &ScaledBlit8To8}, {16, 0, 16, 0, &ScaledBlit16To16}};
    ExpectRoutines(GetScaledBlitType(), expected);
    CBlitTypeRegistry& registry = CBlitTypeRegistry::GetInstance();
    // Stops the test if the count differs, since the loop below asks for exactly the indices 0 to
    // 4.
    ASSERT_EQ(registry.GetCount(), 5u);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_NE(registry.GetBlitType(i), &GetScaledBlitType());
}

class ScaledBlitType8 : public CColorTablesTest
{
};

TEST_F(ScaledBlitType8, EightBitFramesAreResampledThroughSixteenBitsAndDitheredBack)
{
    CColorTable grey;
    FillGreyPalette(grey);
    // Both the display and the default palette become the grey ramp, so index 255 means white in
    // either.
    SetDisplayPalette(grey);
    g_DefaultPalette.CopyFrom(grey);
    CFrame source;
    source.Create(4, 4, 8);
    std::memset(source.GetPixels(), 255, 16);
    CFrame out;
    out.Create(9, 7, 8);
    out.BlitClipped(&source, {0, 0, 4, 4}, {0, 0, 9, 7}, &GetScaledBlitType());
    // White is 0xffff in 16 bits and expands to 255 in each channel, so dithering has no error to
    // spread and must return index 255 everywhere.
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x)
            ASSERT_EQ(PixelAt(out, x, y)[0], 255) << x << "," << y;
}

// A picture for people: a colour wheel resized up and down.
TEST(ScaledBlitType, PicturesOfResizedFrames)
{
    CFrame wheel32, wheel24, wheel;
    MakeTestPicture(wheel32, 64, 48);
    wheel24.Create(64, 48, 24);
    // The picture goes from 32 to 24 to 16 bits first, because the scaling blit has routines only
    // for 8-bit and 16-bit frames of equal depth.
    wheel24.DrawFrameAt(&wheel32, 0, 0, &GetNormalBlitType());
    wheel.Create(64, 48, 16);
    wheel.DrawFrameAt(&wheel24, 0, 0, &GetNormalBlitType());
    for (const auto& [width, height] : {std::pair{160, 120}, std::pair{37, 23}}) {
        CFrame resized;
        resized.Create(width, height, 16);
        resized.BlitClipped(&wheel, {0, 0, 64, 48}, {0, 0, width, height}, &GetScaledBlitType());
        // Only a non-empty result from the writer is checked; how the resized picture looks is
        // left to the viewer.
        EXPECT_FALSE(ZmWriteTestPicture("ScaledBlit-" + std::to_string(width) + "x" + std::to_string(height), resized,
                                        4)
                         .empty());
    }
    EXPECT_FALSE(ZmWriteTestPicture("ScaledBlit-source", wheel, 4).empty());
}

} // namespace
