#include "blit/FrameResampler.h"

#include "blit/PixelAccess.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/Frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// The table entry of a sum by a plain conversion, the way the resampler first did it.
int32_t TruncatedTableIndex(long double sum)
{
    const long double index = sum + 128.5L;
    if (!(index >= 0.0L))
        return 0;
    if (index >= static_cast<long double>(kResampleTableLength))
        return kResampleTableLength - 1;
    return int32_t(index);
}

uint32_t PackReference(long double blue, long double green, long double red)
{
    return g_ResampleRed5[size_t(TruncatedTableIndex(red))] | g_ResampleGreen6[size_t(TruncatedTableIndex(green))] |
           g_ResampleBlue5[size_t(TruncatedTableIndex(blue))];
}

const uint8_t* PixelOf(const CFrame& frame, uint32_t x, uint32_t y)
{
    return frame.GetPixels() + (ptrdiff_t(frame.GetRowOffsets()[y]) + ptrdiff_t(x)) * 2;
}

// Channel c (0 blue, 1 green, 2 red) of a 5-6-5 pixel, widened to 8 bits.
uint32_t ChannelOf(uint32_t pixel, int c)
{
    return c == 0 ? g_Expand5To8[pixel & 31] : c == 1 ? g_Expand6To8[(pixel >> 5) & 63] : g_Expand5To8[pixel >> 11];
}

// One pixel: the weighted channels of each contributor's pixel (pixelAt of its source
// index) added in list order.
template <typename PixelAt>
uint16_t ReferencePixel(const CContributorList& list, PixelAt pixelAt)
{
    long double sums[3] = {0.0L, 0.0L, 0.0L};
    for (uint32_t k = 0; k < list.m_Count; ++k) {
        const uint32_t p = pixelAt(uint32_t(list.m_pContributors[k].m_SourceIndex));
        for (int c = 0; c < 3; ++c)
            sums[c] += static_cast<long double>(list.m_pContributors[k].m_Weight) *
                       static_cast<long double>(ChannelOf(p, c));
    }
    return uint16_t(PackReference(sums[0], sums[1], sums[2]));
}

// The two passes written out plainly: every sum of every pixel added contributor by
// contributor, from a horizontally filtered 5-6-5 intermediate.
std::vector<uint16_t> ReferenceResample(const CFrame& source, uint32_t width, uint32_t height)
{
    const uint32_t sourceWidth = uint32_t(source.GetWidth());
    const uint32_t sourceHeight = uint32_t(source.GetHeight());
    CAxisWeights horizontal, vertical;
    EXPECT_TRUE(horizontal.Build(sourceWidth, width, float(width) / float(sourceWidth)));
    EXPECT_TRUE(vertical.Build(sourceHeight, height, float(height) / float(sourceHeight)));
    std::vector<uint16_t> intermediate(size_t(width) * sourceHeight);
    for (uint32_t y = 0; y < sourceHeight; ++y)
        for (uint32_t x = 0; x < width; ++x)
            intermediate[size_t(y) * width + x] = ReferencePixel(
                horizontal.GetList(x), [&](uint32_t i) { return P16::Load(PixelOf(source, i, y)); });
    std::vector<uint16_t> result(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            result[size_t(y) * width + x] = ReferencePixel(
                vertical.GetList(y), [&](uint32_t i) { return uint32_t(intermediate[size_t(i) * width + x]); });
    return result;
}

struct CSizeCase
{
    uint32_t m_SourceWidth, m_SourceHeight, m_Width, m_Height;
};

// Shrinking and growing on each axis, one- and two-pixel edges, odd factors, the
// factors of real screens, and the same resampler reused across sizes so its kept
// lists and channels are exercised. Shrinking 694 pixels to one gives weights too
// small for the sums to be exact in double precision.
const CSizeCase kSizeCases[] = {
    {160, 120, 120, 90}, {120, 90, 160, 120}, {1, 1, 7, 5},    {2, 3, 9, 1},       {37, 23, 11, 61},
    {64, 64, 64, 64},    {100, 7, 33, 14},    {5, 200, 80, 3}, {160, 120, 120, 90}, {333, 17, 1, 1},
    {694, 5, 1, 3},      {128, 96, 180, 135}, {96, 64, 180, 120},
};

TEST(FrameResampler, ResultsMatchThePlainTwoPassSumsBitForBit)
{
    std::mt19937 random(5);
    CFrameResampler resampler;
    uint64_t pixels = 0;
    for (const CSizeCase& c : kSizeCases) {
        pixels += uint64_t(c.m_Width) * (c.m_Height + c.m_SourceHeight);
        SCOPED_TRACE(std::to_string(c.m_SourceWidth) + "x" + std::to_string(c.m_SourceHeight) + " to " +
                     std::to_string(c.m_Width) + "x" + std::to_string(c.m_Height));
        CFrame source;
        source.Create(int32_t(c.m_SourceWidth), int32_t(c.m_SourceHeight), 16);
        for (uint32_t y = 0; y < c.m_SourceHeight; ++y)
            for (uint32_t x = 0; x < c.m_SourceWidth; ++x)
                P16::Store(const_cast<uint8_t*>(PixelOf(source, x, y)), uint32_t(random()) & 0xFFFF);
        CFrame destination;
        destination.Create(int32_t(c.m_Width), int32_t(c.m_Height), 16);
        resampler.Resample(destination, source);
        const std::vector<uint16_t> expected = ReferenceResample(source, c.m_Width, c.m_Height);
        for (uint32_t y = 0; y < c.m_Height; ++y)
            for (uint32_t x = 0; x < c.m_Width; ++x)
                ASSERT_EQ(P16::Load(PixelOf(destination, x, y)), expected[size_t(y) * c.m_Width + x])
                    << "at " << x << ", " << y;
    }
    // Every way a pixel is added was taken (and matched above): sums too near a whole
    // index in single precision added again in double precision, and the pixels of
    // lists whose sums are not exact in double precision added in extended precision;
    // nearly all pixels were settled in single precision.
    EXPECT_GT(resampler.GetDoublePixelCount(), 0u);
    EXPECT_GT(resampler.GetExtendedPixelCount(), 0u);
    EXPECT_LT(resampler.GetDoublePixelCount() + resampler.GetExtendedPixelCount(), pixels / 10);
}

TEST(FrameResampler, TableIndexTruncatesSumsJustBesideEachWholeIndex)
{
    for (int32_t n = -2; n <= kResampleTableLength + 1; ++n) {
        const long double atWhole = static_cast<long double>(n) - 128.5L;
        const long double sums[] = {atWhole,
                                    std::nextafter(atWhole, -INFINITY),
                                    std::nextafter(atWhole, INFINITY),
                                    atWhole - 1.0e-12L,
                                    atWhole + 0.5L,
                                    atWhole + 0.999999999L};
        for (const long double sum : sums)
            ASSERT_EQ(ResampleTableIndex(sum), TruncatedTableIndex(sum)) << n << " " << double(sum);
    }
}

} // namespace
