/*
 * Checks the filters that run on a frame after loading and the lists that hold them. CLoadFilter
 * is both the list and the base class of the single filters, so a test can run a whole list with
 * ApplyAll or one filter with Apply. A list keeps its filters in ascending order of id, which is
 * also the order of work, and holds one filter per id. Much depends on the display depth, shared
 * state that is consulted when a filter is made, so the tests call SetDisplayDepth before they add
 * filters.
 */
#include "graphics/images/LoadFilter.h"

#include "graphics/frames/IntRect.h"
#include "graphics/frames/StandAloneFrame.h"
#include "graphics/images/DepthConversion.h"
#include "graphics/images/LoadFilters.h"
#include "graphics/images/RunLengthEncoder.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/graphics/ImageTestFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool IsDitheredConversion(const CLoadFilter& list)
{
    // The cast gives null both when the list has no conversion filter and when the filter is of
    // another type, so the answer is false in either case.
    const auto* conversion = dynamic_cast<const CConvertBitDepthFilter*>(list.FindById(kFilterConvertBitDepth));
    return conversion && conversion->IsDithered();
}

class LoadFilterList : public CImageTest
{
};

TEST_F(LoadFilterList, KeepsFiltersInIdOrderEachOnce)
{
    CLoadFilter list;
    EXPECT_TRUE(list.AddById(kFilterRunLengthEncode));
    EXPECT_TRUE(list.AddById(kFilterAlphaThreshold));
    EXPECT_TRUE(list.AddById(kFilterConvertBitDepth));
    EXPECT_TRUE(list.AddById(kFilterTrimToOpaqueBounds));
    // The filters were added as encoder, threshold, conversion, trimming; the list has sorted them
    // by id.
    EXPECT_EQ(FilterIds(list), (std::vector<int32_t>{3, 6, 8, 11}));

    // Code 12 makes another conversion filter (id 11): refused, the first one stays.
    EXPECT_FALSE(list.AddById(kFilterConvertBitDepthDithered));
    EXPECT_FALSE(IsDitheredConversion(list));
    // The alpha-layer code makes an encoder too, and the list already has one, so it is refused
    // like the second conversion.
    EXPECT_FALSE(list.AddById(kFilterRunLengthEncodeAlphaLayer));
    EXPECT_FALSE(list.AddById(kFilterAlphaThreshold));
    // No filter with id 1 is in the list, so this is not a duplicate: the code itself adds
    // nothing.
    EXPECT_FALSE(list.AddById(1));
    EXPECT_EQ(FilterIds(list), (std::vector<int32_t>{3, 6, 8, 11}));

    // Removing an id that is not in the list fails and changes nothing.
    EXPECT_FALSE(list.RemoveById(7));
    EXPECT_TRUE(list.RemoveById(6));
    EXPECT_EQ(FilterIds(list), (std::vector<int32_t>{3, 8, 11}));

    list.SetLocked(true);
    // The hot spot filter is not in the list yet, so only the lock can be the reason for the
    // refusal. Removal is blocked in the same way.
    EXPECT_FALSE(list.AddById(kFilterCenterHotSpot));
    EXPECT_FALSE(list.RemoveById(3));
    EXPECT_EQ(FilterIds(list), (std::vector<int32_t>{3, 8, 11}));
}

TEST_F(LoadFilterList, BlendWithBlackBringsUnpremultiplyExceptAt8Bits)
{
    SetDisplayDepth(16);
    CLoadFilter list16;
    EXPECT_TRUE(list16.AddById(kFilterBlendWithBlack));
    // At 16 bits blending turns brightness into alpha, so the colours must be divided by it
    // afterwards; adding id 4 therefore adds id 7 as well.
    EXPECT_EQ(FilterIds(list16), (std::vector<int32_t>{4, 7}));

    SetDisplayDepth(8);
    CLoadFilter list8;
    EXPECT_TRUE(list8.AddById(kFilterBlendWithBlack));
    // At 8 bits blending only clears dark pixels and leaves the alpha of the others alone, so
    // there is nothing to divide.
    EXPECT_EQ(FilterIds(list8), (std::vector<int32_t>{4}));
}

TEST_F(LoadFilterList, TargetDepthComesFromTheConversionFilterElseTheDisplay)
{
    SetDisplayDepth(8);
    CLoadFilter list;
    EXPECT_EQ(list.GetTargetDepth(), 8);
    // A depth set on the list overrides the display depth, but only while the list has no
    // conversion filter.
    list.SetTargetDepth(24);
    EXPECT_EQ(list.GetTargetDepth(), 24);
    SetDisplayDepth(16);
    list.AddById(kFilterConvertBitDepth);
    // The conversion's depth was the display depth when it was added, and stays.
    SetDisplayDepth(8);
    // The conversion filter wins over both the 24 set on the list and the present display depth of
    // 8.
    EXPECT_EQ(list.GetTargetDepth(), 16);
    // The encoder made now for that list encodes an alpha layer.
    list.AddById(kFilterRunLengthEncode);
    const auto* encoder = dynamic_cast<const CRunLengthEncodeFilter*>(list.FindById(kFilterRunLengthEncode));
    ASSERT_NE(encoder, nullptr);
    // The encoder takes its mode from the list's target of 16 bits. Had it used the display depth
    // of 8, it would encode five planes.
    EXPECT_EQ(encoder->GetMode(), CRunLengthEncodeFilter::kModeAlphaLayer);
    EXPECT_EQ(encoder->GetTargetDepth(), 16);
}

TEST_F(LoadFilterList, DefaultListsFollowTheDisplayDepth)
{
    SetDisplayDepth(8);
    EXPECT_EQ(FilterIds(GetDefaultFrameLoadFilters()), (std::vector<int32_t>{3, 6, 7, 8, 11}));
    EXPECT_FALSE(IsDitheredConversion(GetDefaultFrameLoadFilters()));
    const auto* encoder =
        dynamic_cast<const CRunLengthEncodeFilter*>(GetDefaultFrameLoadFilters().FindById(kFilterRunLengthEncode));
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(encoder->GetMode(), CRunLengthEncodeFilter::kModeFivePlanes);

    // The default lists are fetched again after the change of depth: the ids stay the same, but
    // the filters behind them are set up differently.
    SetDisplayDepth(16);
    EXPECT_EQ(FilterIds(GetDefaultFrameLoadFilters()), (std::vector<int32_t>{3, 6, 7, 8, 11}));
    EXPECT_TRUE(IsDitheredConversion(GetDefaultFrameLoadFilters()));
    EXPECT_EQ(GetDefaultFrameLoadFilters().GetTargetDepth(), 16);
    EXPECT_EQ(FilterIds(GetDefaultSequenceLoadFilters()), (std::vector<int32_t>{3, 6, 7, 8, 11}));
    // At 16 bits single frames are dithered and sequences are not; this flag is the difference the
    // test pins between the two lists.
    EXPECT_FALSE(IsDitheredConversion(GetDefaultSequenceLoadFilters()));
}

TEST_F(LoadFilterList, CopyListToKeepsTheFiltersTheOtherListHas)
{
    SetDisplayDepth(16);
    CLoadFilter source;
    source.AddById(kFilterAlphaThreshold);
    source.AddById(kFilterConvertBitDepthDithered);
    CLoadFilter target;
    target.AddById(kFilterConvertBitDepth);
    target.AddById(kFilterCenterHotSpot);
    // Ids the target already holds are passed over, so its undithered conversion stays, while the
    // missing threshold is added between ids 2 and 11.
    source.CopyListTo(target);
    EXPECT_EQ(FilterIds(target), (std::vector<int32_t>{2, 3, 11}));
    EXPECT_FALSE(IsDitheredConversion(target));
    const auto* threshold = dynamic_cast<const CAlphaThresholdFilter*>(target.FindById(kFilterAlphaThreshold));
    ASSERT_NE(threshold, nullptr);
    // The copied filter carries its setting along: the threshold reads back as an alpha from 0 to
    // 255, not as a fraction.
    EXPECT_EQ(threshold->GetThreshold(), 5);
}

TEST_F(LoadFilterList, ApplyAllRunsEveryFilterAndAndsTheResults)
{
    CFrame frame;
    MakeFrame16(frame, 10, 6, std::vector<uint16_t>(60, 1));
    CLoadFilter list;
    list.AddById(kFilterCenterHotSpot);
    list.AddById(kFilterAlphaThreshold);
    // The threshold refuses a 16-bit frame; the hot spot still moves.
    EXPECT_FALSE(list.ApplyAll(frame));
    // Half the size, negated: -10 / 2 = -5 across and -6 / 2 = -3 down.
    EXPECT_EQ(frame.GetOriginX(), -5);
    EXPECT_EQ(frame.GetOriginY(), -3);
}

TEST_F(LoadFilterList, TheHotSpotIsCentredOnTheFrameBeforeTrimming)
{
    CFrame frame;
    // The opaque part covers x 12 to 19 and y 4 to 9, which trims to 8 x 6.
    MakeFrame32(frame, 20, 10, [](int32_t x, int32_t y) { return CBgra{1, 2, 3, uint8_t(x >= 12 && y >= 4 ? 255 : 0)}; });
    CLoadFilter list;
    list.AddById(kFilterCenterHotSpot);
    list.AddById(kFilterTrimToOpaqueBounds);
    EXPECT_TRUE(list.ApplyAll(frame));
    EXPECT_EQ(frame.GetWidth(), 8);
    EXPECT_EQ(frame.GetHeight(), 6);
    // The kept pixels stay where they were relative to the centre of the 20 x 10 frame.
    EXPECT_EQ(frame.GetOriginX(), 12 - 10);
    EXPECT_EQ(frame.GetOriginY(), 4 - 5);
    // The rows are packed again to the new width, so no gap of the old pitch remains.
    EXPECT_EQ(frame.GetPitch(), 8);
}

// One 32-bit pixel through one filter.
CBgra Filtered(CLoadFilter& filter, CBgra pixel)
{
    CFrame frame;
    MakeFrame32(frame, 1, 1, [&](int32_t, int32_t) { return pixel; });
    EXPECT_TRUE(filter.Apply(frame, CIntRect{0, 0, 1, 1}));
    return Pixel32(frame, 0, 0);
}

TEST_F(LoadFilterList, FiltersChangePixelsByTheirRules)
{
    // The threshold is given as a fraction of full alpha: 5 / 255 clears the alpha of pixels below
    // 5 and keeps their colour.
    CAlphaThresholdFilter threshold(5.0f / 255.0f);
    // Multiplies by 255 / alpha: 40 x 255 / 200 = 51. For 200, 10, 10 at alpha 100 the factor 2.55
    // would overflow the first channel, so it is cut to 255 / 200 = 1.275 for all three, and 10
    // becomes 12.75, rounded to 13. One factor for the whole pixel keeps its hue.
    CUnpremultiplyAlphaFilter unpremultiply;
    // A pixel vanishes only when its three channels are below 15; a single one at 15 keeps it.
    CDarkToTransparentFilter dark(15);
    const struct
    {
        const char* m_Name;
        CLoadFilter* m_pFilter;
        CBgra m_In;
        CBgra m_Out;
    } cases[] = {
        {"alpha 4 becomes 0", &threshold, {10, 20, 30, 4}, {10, 20, 30, 0}},
        {"alpha 5 stays", &threshold, {10, 20, 30, 5}, {10, 20, 30, 5}},
        {"grey divided by its alpha", &unpremultiply, {40, 40, 40, 200}, {51, 51, 51, 200}},
        {"a channel past 255 limits the factor", &unpremultiply, {200, 10, 10, 100}, {255, 13, 13, 100}},
        {"opaque pixels stay", &unpremultiply, {1, 2, 3, 255}, {1, 2, 3, 255}},
        {"transparent pixels stay", &unpremultiply, {1, 2, 3, 0}, {1, 2, 3, 0}},
        {"dark pixels vanish", &dark, {14, 14, 14, 255}, {0, 0, 0, 0}},
        {"a channel at the limit keeps the pixel", &dark, {15, 0, 0, 255}, {15, 0, 0, 255}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Filtered(*c.m_pFilter, c.m_In), c.m_Out) << c.m_Name;
}

TEST_F(LoadFilterList, BlendWithBlackMakesBrightnessTheAlpha)
{
    SetDisplayDepth(16);
    CLoadFilter list;
    list.AddById(kFilterBlendWithBlack);
    CFrame frame;
    frame.Create(3, 1, 24);
    const uint8_t pixels[9] = {10, 200, 30, 3, 4, 5, 0, 0, 0};
    std::memcpy(frame.GetPixels(), pixels, 9);
    // The blend filter is applied alone. Running the whole list would also divide the colours by
    // their new alpha, and the values below would not hold.
    CBlendWithBlackFilter* blend = static_cast<CBlendWithBlackFilter*>(list.FindById(kFilterBlendWithBlack));
    EXPECT_TRUE(blend->Apply(frame, CIntRect{}));
    // A 24-bit frame has no room for alpha, so the filter widens it to 32 bits.
    EXPECT_EQ(frame.GetBitDepth(), 32);
    // Alpha becomes the brightest channel: 200 of 10, 200, 30 here, then 5 of 3, 4, 5, and 0 for
    // black.
    EXPECT_EQ(Pixel32(frame, 0, 0), (CBgra{10, 200, 30, 200}));
    EXPECT_EQ(Pixel32(frame, 1, 0), (CBgra{3, 4, 5, 5}));
    EXPECT_EQ(Pixel32(frame, 2, 0), (CBgra{0, 0, 0, 0}));

    // Converting to 8 bits, dark pixels become black instead.
    SetDisplayDepth(8);
    CLoadFilter list8;
    list8.AddById(kFilterBlendWithBlack);
    CFrame dark;
    MakeFrame32(dark, 2, 1, [](int32_t x, int32_t) { return x ? CBgra{39, 39, 39, 255} : CBgra{40, 0, 0, 255}; });
    EXPECT_TRUE(list8.FindById(kFilterBlendWithBlack)->Apply(dark, CIntRect{}));
    // One channel at 40 is enough to keep the pixel as it is; with each channel at 39 the next one
    // is cleared, alpha included.
    EXPECT_EQ(Pixel32(dark, 0, 0), (CBgra{40, 0, 0, 255}));
    EXPECT_EQ(Pixel32(dark, 1, 0), CBgra{});
}

TEST_F(LoadFilterList, TrimmingABlankFrameLeavesNoPixels)
{
    CFrame frame;
    // The colour is not black, so the bounds must come from alpha alone.
    MakeFrame32(frame, 5, 5, [](int32_t, int32_t) { return CBgra{9, 9, 9, 0}; });
    CTrimToOpaqueBoundsFilter trim;
    // A frame with nothing to keep counts as a success, so a caller has to be ready for one
    // without pixels.
    EXPECT_TRUE(trim.Apply(frame, CIntRect{}));
    EXPECT_EQ(frame.GetPixels(), nullptr);
    EXPECT_EQ(frame.GetWidth(), 0);
}

TEST_F(LoadFilterList, FiltersRefuseFramesOfOtherDepths)
{
    CAlphaThresholdFilter threshold(5.0f / 255.0f);
    CUnpremultiplyAlphaFilter unpremultiply;
    CDarkToTransparentFilter dark(15);
    CBuildPaletteFilter palette;
    for (CLoadFilter* filter : std::vector<CLoadFilter*>{&threshold, &unpremultiply, &dark, &palette}) {
        // Each filter gets a frame of its own, so a pixel changed by one could not be blamed on
        // the next.
        CFrame frame;
        MakeFrame16(frame, 2, 1, {0x1234, 0});
        EXPECT_FALSE(filter->Apply(frame, CIntRect{})) << filter->GetId();
        EXPECT_EQ(*reinterpret_cast<uint16_t*>(frame.GetPixels()), 0x1234);
    }
}

TEST_F(LoadFilterList, BuildPaletteQuantizesTheFramesColours)
{
    CFrame frame;
    MakeFrame32(frame, 4, 2, [](int32_t x, int32_t) { return x < 2 ? CBgra{0, 0, 252, 255} : CBgra{252, 0, 0, 255}; });
    CBuildPaletteFilter filter;
    EXPECT_TRUE(filter.Apply(frame, CIntRect{}));
    CColorTable* palette = frame.GetPalette();
    ASSERT_NE(palette, nullptr);
    uint8_t r, g, b;
    palette->GetPaletteEntry(0, r, g, b);
    // The ends of the palette are fixed, black at 0 and white at 255, and the frame's colours are
    // placed from entry 1 on.
    EXPECT_EQ(int(r) + g + b, 0);
    palette->GetPaletteEntry(255, r, g, b);
    EXPECT_EQ(int(r) + g + b, 3 * 255);
    palette->GetPaletteEntry(1, r, g, b);
    const int first = r;
    palette->GetPaletteEntry(2, r, g, b);
    // The two colours, one entry each (red in one, blue in the other).
    EXPECT_EQ(first + r, 252);
    palette->GetPaletteEntry(3, r, g, b);
    // An entry left over after the two colours is black.
    EXPECT_EQ(int(r) + g + b, 0);
}

} // namespace
