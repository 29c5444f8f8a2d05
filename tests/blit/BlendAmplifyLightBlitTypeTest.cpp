/*
 * Checks the amplify blend, in which the source brightens what is already on the canvas instead of
 * covering it. The tests go from the channel function and its tables to the packed Amplify565,
 * then to the scalar and MMX routines for two-layer frames. There the opaque layer amplifies at
 * full opacity and blends as in the normal type below it, while the alpha layer writes plain white
 * at both opacities tested. Opacity belongs to a blit type and is set through COpacityScope.
 */
#include "blit/BlendAmplifyLightBlitType.h"

#include "blit/BlendLightBlitType.h"
#include "blit/NormalBlitType.h"
#include "blit/PixelBlends.h"
#include "graphics/frames/IntRect.h"
#include "tests/blit/BlitTestSupport.h"
#include "tests/blit/LightBlendRoutines.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/RleFixtures.h"
#include "tests/support/PngWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

TEST(BlendAmplifyLightBlitType, RegistersItsEightRoutinesInOrder)
{
    // The two routines passed are the ones in which this type differs from the other light blend
    // types, which register the normal routines in those places.
    ExpectLightBlendRoutines(GetBlendAmplifyLightBlitType(), &AmplifyBlitRleAlpha16To16, &AmplifyBlitRleAlpha16To16Mmx);
}

TEST(BlendAmplifyLightBlitType, TablesEqualTheExtendedPrecisionBuildForEveryPair)
{
    // x = d + d x s x K + 0.5 with K the single-precision value nearest 1/31, in
    // extended precision, truncated and held at 31.
    const long double k = 1.0f / 31.0f;
    for (uint32_t d = 0; d < 32; ++d) {
        for (uint32_t s = 0; s < 32; ++s) {
            const long double x = (long double)d + (long double)d * s * k + 0.5L;
            const uint32_t v = std::min(uint32_t(x), 31u);
            ASSERT_EQ(AmplifyChannel(d, s), v) << d << "," << s;
            // The tables hold the result already shifted into its 565 place, so a pixel is the OR
            // of three lookups. Green is worked out in 5 bits and shifted by 6, which leaves the
            // lowest of its six bits at 0.
            EXPECT_EQ(g_AmplifyRed[d * 32 + s], v << 11);
            EXPECT_EQ(g_AmplifyGreen[d * 32 + s], v << 6);
            EXPECT_EQ(g_AmplifyBlue[d * 32 + s], v);
        }
    }
    EXPECT_EQ(AmplifyChannel(10, 31), 20u);
    // 10 + 10 x 15 / 31 + 0.5 = 15.34, cut to 15.
    EXPECT_EQ(AmplifyChannel(10, 15), 15u);
    EXPECT_EQ(AmplifyChannel(8, 16), 12u);
    // The step from 1 to 2 lies between these sources: 1 + 15 / 31 + 0.5 = 1.98 and 1 + 16 / 31 +
    // 0.5 = 2.02.
    EXPECT_EQ(AmplifyChannel(1, 15), 1u);
    EXPECT_EQ(AmplifyChannel(1, 16), 2u);
    // The strongest source only doubles a channel, so 15 ends at 30 and 16 is the first
    // destination that can reach 31.
    EXPECT_EQ(AmplifyChannel(15, 31), 30u);
    // The source value from which destinations 16 to 31 reach 31.
    const uint32_t firstFull[16] = {29, 25, 22, 19, 17, 15, 12, 11, 9, 7, 6, 5, 3, 2, 1, 0};
    for (uint32_t d = 16; d < 32; ++d) {
        // For d = 16, source 29 gives 16 + 14.97 + 0.5 = 31.47 and source 28 gives 30.95, so 29 is
        // the first to reach 31.
        EXPECT_EQ(AmplifyChannel(d, firstFull[d - 16]), 31u) << d;
        // Destination 31 is full at source 0 already, and 0 - 1 would wrap round in unsigned
        // arithmetic.
        if (firstFull[d - 16] > 0) {
            EXPECT_LT(AmplifyChannel(d, firstFull[d - 16] - 1), 31u) << d;
        }
    }
}

TEST(BlendAmplifyLightBlitType, Amplify565Examples)
{
    // 0x4208 is 8 in each 5-bit channel; white doubles it to 16, which is 0x8410. A black
    // destination stays black under any source. A black source keeps the colour except for the low
    // green bit, so 0x1234 becomes 0x1214 and 0x0020 becomes 0.
    const struct
    {
        uint32_t m_Destination, m_Source, m_Expected;
    } cases[] = {
        {0x0000, 0xffff, 0x0000}, {0x4208, 0xffff, 0x8410}, {0x4208, 0x8410, 0x630c}, {0x8410, 0xffff, 0xffdf},
        {0xffff, 0x0000, 0xffdf}, {0x1234, 0x0000, 0x1214}, {0x0020, 0xffff, 0x0000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Amplify565(c.m_Destination, c.m_Source), c.m_Expected)
            << std::hex << c.m_Destination << " by " << c.m_Source;
}

// Columns 0-2 opaque (a literal and a fill), 3-4 translucent, 5 transparent.
void MakeAmplifySource(CFrame& frame)
{
    // The packets of a row add up to the width of 6 in both layers, with skips where the other
    // layer has its pixels.
    MakeTwoLayerFrame(frame, 6, 2, 16, {{Literal({0xffff, 0x8410}), Fill(1, 0xffff), Skip(3)}, {Fill(3, 0x0000), Skip(3)}},
                      {{Skip(3), Literal({0x1234}, {9}), Fill(1, 0x0000, 200), Skip(1)},
                       {Skip(3), Fill(2, 0x0001, 1), Skip(1)}});
}

TEST(BlendAmplifyLightBlitType, TheOpaqueLayerAmplifiesAtFullOpacityAndTheAlphaLayerIsWhite)
{
    CFrame source;
    MakeAmplifySource(source);
    for (DrawRoutine routine : {&AmplifyBlitRleAlpha16To16, &AmplifyBlitRleAlpha16To16Mmx}) {
        CCanvas canvas(6, 2, 16);
        canvas.Fill(0x4208);
        const CIntRect rect{0, 0, 6, 2};
        routine(&source, rect, &canvas.Frame(), rect, &GetBlendAmplifyLightBlitType());
        // The alpha pixels have different colours and the alphas 9, 200 and 1, yet all four turn
        // white. In the second row the black opaque pixels leave 0x4208 as it was.
        EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{0x8410, 0x630c, 0x8410, 0xffff, 0xffff, 0x4208, 0x4208,
                                                          0x4208, 0x4208, 0xffff, 0xffff, 0x4208}));
        EXPECT_TRUE(canvas.CanariesIntact());
    }
}

TEST(BlendAmplifyLightBlitType, BelowFullOpacityTheOpaqueLayerBlendsAsNormal)
{
    CFrame source;
    MakeAmplifySource(source);
    const struct
    {
        DrawRoutine m_Amplify;
        DrawRoutine m_Normal;
    } forms[] = {{&AmplifyBlitRleAlpha16To16, &NormalBlitRleAlpha16To16},
                 {&AmplifyBlitRleAlpha16To16Mmx, &NormalBlitRleAlpha16To16Mmx}};
    const CIntRect rect{0, 0, 6, 2};
    for (const auto& form : forms) {
        CCanvas amplified(6, 2, 16), normal(6, 2, 16);
        amplified.Fill(0x4208);
        normal.Fill(0x4208);
        // Each type has its own opacity, so both need a scope for the two canvases to be
        // comparable.
        COpacityScope a(GetBlendAmplifyLightBlitType(), 0.5f);
        COpacityScope n(GetNormalBlitType(), 0.5f);
        form.m_Amplify(&source, rect, &amplified.Frame(), rect, &GetBlendAmplifyLightBlitType());
        form.m_Normal(&source, rect, &normal.Frame(), rect, &GetNormalBlitType());
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < 6; ++x) {
                // The alpha layer stays white at half opacity too, so these columns cannot be
                // compared with the normal type.
                if (x == 3 || x == 4)
                    EXPECT_EQ(amplified.Get(x, y), 0xffffu) << x << "," << y;
                else
                    EXPECT_EQ(amplified.Get(x, y), normal.Get(x, y)) << x << "," << y;
            }
        }
        // Opacity 0.5 gives the weight 128. This pins the value itself, where the loop above only
        // compares two routines.
        EXPECT_EQ(amplified.Get(0, 0), Blend565(0x4208, 0xffff, 128));
    }
}

TEST(BlendAmplifyLightBlitType, LayersWithoutDataAreLeftOutAndOtherDepthsNotDrawn)
{
    CFrame opaqueOnly;
    MakeTwoLayerFrame(opaqueOnly, 2, 1, 16, {{Fill(2, 0xffff)}}, {});
    CFrame alphaOnly;
    MakeTwoLayerFrame(alphaOnly, 2, 1, 16, {}, {{Fill(2, 0x1234, 50)}});
    CCanvas canvas(2, 1, 16);
    canvas.Fill(0x4208);
    canvas.Frame().DrawFrameAt(&opaqueOnly, 0, 0, &GetBlendAmplifyLightBlitType());
    EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{0x8410, 0x8410}));
    canvas.Fill(0x4208);
    canvas.Frame().DrawFrameAt(&alphaOnly, 0, 0, &GetBlendAmplifyLightBlitType());
    // Neither the colour 0x1234 nor the alpha 50 plays a part in the result.
    EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{0xffff, 0xffff}));
    CCanvas onto32(2, 1, 32);
    onto32.Fill(0x12345678);
    onto32.Frame().DrawFrameAt(&opaqueOnly, 0, 0, &GetBlendAmplifyLightBlitType());
    EXPECT_EQ(onto32.Pixels(), (std::vector<uint32_t>{0x12345678, 0x12345678}));
}

TEST(BlendAmplifyLightBlitType, BothFormsAgreeAtFullOpacityOnRandomFramesAndClips)
{
    std::mt19937 random(21);
    for (int32_t round = 0; round < 50; ++round) {
        const int32_t width = 1 + int32_t(random() % 70), height = 1 + int32_t(random() % 4);
        std::vector<CRleRow> opaque, translucent;
        for (int32_t y = 0; y < height; ++y) {
            opaque.push_back(RandomRow(random, width, 0xffff));
            // The layers are made independently, so they can overlap in a column, and both forms
            // must then agree on the result.
            translucent.push_back(RandomRow(random, width, 0xffff));
        }
        CFrame source;
        MakeTwoLayerFrame(source, width, height, 16, opaque, translucent);
        CCanvas scalar(width, height, 16), group(width, height, 16);
        scalar.FillRandom(random);
        // Both canvases start from the same pixels, so pixels that are skipped compare equal as
        // well.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                group.Set(x, y, scalar.Get(x, y));
        // At most width - 1, so at least one column is left to draw. The clip can begin in the
        // middle of a packet, which both forms have to enter at the right pixel.
        const int32_t left = int32_t(random() % uint32_t(width));
        const CIntRect sourceRect{left, 0, width, height}, destinationRect{0, 0, width - left, height};
        AmplifyBlitRleAlpha16To16(&source, sourceRect, &scalar.Frame(), destinationRect,
                                  &GetBlendAmplifyLightBlitType());
        AmplifyBlitRleAlpha16To16Mmx(&source, sourceRect, &group.Frame(), destinationRect,
                                     &GetBlendAmplifyLightBlitType());
        ASSERT_EQ(scalar.Pixels(), group.Pixels()) << round;
        ASSERT_TRUE(group.CanariesIntact());
    }
}

// A skin picture amplifying a colour ramp.
TEST(BlendAmplifyLightBlitType, PictureOfAnAmplifiedRamp)
{
    constexpr int32_t kWidth = 256, kHeight = 96;
    CFrame skin;
    EncodeTwoLayerFrame(skin, MakeSkinPicture(kWidth, kHeight), kWidth, kHeight, 16);
    CCanvas canvas(kWidth, kHeight, 16);
    // Red and blue run from 0 to 15 in opposite directions and can at most double to 30. Green
    // runs from 0 to 30 down the picture, so its lower half can reach the limit of 31.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            canvas.Set(x, y, (uint32_t(x / 16) << 11) | (uint32_t(y * 31 / kHeight) << 6) | uint32_t(15 - x / 16));
    canvas.Frame().DrawFrameAt(&skin, 0, 0, &GetBlendAmplifyLightBlitType());
    EXPECT_TRUE(canvas.CanariesIntact());
    EXPECT_FALSE(ZmWriteTestPicture("blend-amplify-light-skin", canvas.Frame(), 2).empty());
}

} // namespace
