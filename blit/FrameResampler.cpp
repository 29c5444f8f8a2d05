#include "blit/FrameResampler.h"

#include "blit/PixelAccess.h"
#include "blit/PixelPacking.h"

#include <cmath>
#include <cstdlib>

namespace {

// The sums are added in extended precision.
using Extended = long double;

// floor(v x 31 / 255 + 0.5) (63 for green), computed as the products of single-precision
// constants, held to the field before truncation. Over -128 to 383 this equals the
// exact rounding.
constexpr std::array<uint32_t, kResampleTableLength> MakeFieldTable(float factor, float maximum, uint32_t shift)
{
    std::array<uint32_t, kResampleTableLength> table{};
    for (int32_t i = 0; i < kResampleTableLength; ++i) {
        float value = float(i - kResampleTableBias) * factor + 0.5f;
        value = value < 0.0f ? 0.0f : value > maximum ? maximum : value;
        table[size_t(i)] = uint32_t(value) << shift;
    }
    return table;
}

// Source index j mirrored at the edges (-j before the start, 2L - j - 1 past the end)
// and held inside the source: with 1 or 2 pixels a single mirror still lands outside.
int32_t MirroredIndex(int64_t j, int64_t length)
{
    if (j < 0)
        j = -j;
    else if (j >= length)
        j = 2 * length - j - 1;
    return int32_t(j < 0 ? 0 : j >= length ? length - 1 : j);
}

// The channels of a run of RGB565 pixels, pixel by pixel: blue, green, red.
void ExpandPixels(uint8_t* channels, const uint8_t* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = P16::Load(pixels + 2 * size_t(i));
        channels[3 * i] = uint8_t(g_Expand5To8[p & 31]);
        channels[3 * i + 1] = uint8_t(g_Expand6To8[(p >> 5) & 63]);
        channels[3 * i + 2] = uint8_t(g_Expand5To8[(p >> 11) & 31]);
    }
}

uint32_t PackSums(long double blue, long double green, long double red)
{
    return g_ResampleRed5[size_t(ResampleTableIndex(red))] | g_ResampleGreen6[size_t(ResampleTableIndex(green))] |
           g_ResampleBlue5[size_t(ResampleTableIndex(blue))];
}

uint8_t* RowOf(const CFrame& frame, int32_t y)
{
    return frame.GetPixels() + ptrdiff_t(frame.GetRowOffsets()[y]) * 2;
}

bool IsRaw16(const CFrame& frame)
{
    return frame.GetPixels() && frame.GetRowOffsets() && frame.GetBitDepth() == 16 &&
           (frame.GetFlags() & kFrameEncodingMask) == 0;
}

// A block of malloc'd memory freed with its owner.
template <typename T>
struct CScratch
{
    explicit CScratch(size_t count) : m_pData(static_cast<T*>(std::malloc(sizeof(T) * (count ? count : 1)))) {}
    ~CScratch() { std::free(m_pData); }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;
    T* m_pData;
};

} // namespace

const std::array<uint32_t, kResampleTableLength> g_ResampleBlue5 = MakeFieldTable(31.0f / 255.0f, 31.0f, 0);
const std::array<uint32_t, kResampleTableLength> g_ResampleGreen6 = MakeFieldTable(63.0f / 255.0f, 63.0f, 5);
const std::array<uint32_t, kResampleTableLength> g_ResampleRed5 = MakeFieldTable(31.0f / 255.0f, 31.0f, 11);

float MitchellFilter(float x)
{
    // (7 t^3 - 12 t^2 + 16/3) / 6 below 1, (-7/3 t^3 + 12 t^2 - 20 t + 32/3) / 6 below 2.
    const float tt = x * x;
    const float t = x < 0.0f ? -x : x;
    if (t < 1.0f)
        return ((7.0f * (t * tt)) + (-12.0f * tt) + 5.3333335f) * (1.0f / 6.0f);
    if (t < 2.0f)
        return ((-2.3333333f * (t * tt)) + (12.0f * tt) + (-20.0f * t) + 10.666667f) * (1.0f / 6.0f);
    return 0.0f;
}

int32_t ResampleTableIndex(long double sum)
{
    const long double index = sum + 128.5L;
    if (!(index >= 0.0L))
        return 0;
    if (index >= Extended(kResampleTableLength))
        return kResampleTableLength - 1;
    return int32_t(index);
}

void CAxisWeights::Free()
{
    std::free(m_pLists);
    std::free(m_pContributors);
    m_pLists = nullptr;
    m_pContributors = nullptr;
    m_Scale = 0.0f;
    m_DestinationLength = 0;
    m_SourceLength = 0;
}

bool CAxisWeights::Build(uint32_t sourceLength, uint32_t destinationLength, float scale)
{
    Free();
    if (sourceLength == 0 || destinationLength == 0 || !(scale > 0.0f))
        return false;
    const float step = 1.0f / scale;
    const bool magnify = scale >= 1.0f;
    // Magnification spans two source pixels either side; minification 2 / scale, with
    // the filter stretched to match and its weights scaled down.
    const float reach = magnify ? 2.0f : 2.0f / scale;
    const auto range = [&](uint32_t i, int64_t& first, int64_t& last) {
        const float center = float(i) * step;
        first = int64_t(std::ceil(center - reach));
        last = int64_t(std::floor(center + reach));
    };
    size_t total = 0;
    for (uint32_t i = 0; i < destinationLength; ++i) {
        int64_t first, last;
        range(i, first, last);
        total += size_t(last - first + 1);
    }
    m_pLists = static_cast<CContributorList*>(std::malloc(sizeof(CContributorList) * destinationLength));
    m_pContributors = static_cast<CContributor*>(std::malloc(sizeof(CContributor) * (total ? total : 1)));
    if (!m_pLists || !m_pContributors) {
        Free();
        return false;
    }
    CContributor* next = m_pContributors;
    for (uint32_t i = 0; i < destinationLength; ++i) {
        const float center = float(i) * step;
        int64_t first, last;
        range(i, first, last);
        m_pLists[i] = CContributorList{uint32_t(last - first + 1), next};
        for (int64_t j = first; j <= last; ++j) {
            const float distance = center - float(j);
            const float weight = magnify ? MitchellFilter(distance) : MitchellFilter(distance * scale) * scale;
            *next++ = CContributor{MirroredIndex(j, sourceLength), weight};
        }
    }
    m_Scale = scale;
    m_DestinationLength = destinationLength;
    m_SourceLength = sourceLength;
    return true;
}

void CFrameResampler::BuildHorizontalWeights(uint32_t sourceLength, uint32_t destinationLength, float scale)
{
    ++m_WeightBuilds;
    m_Horizontal.Build(sourceLength, destinationLength, scale);
}

void CFrameResampler::BuildVerticalWeights(uint32_t sourceLength, uint32_t destinationLength, float scale)
{
    ++m_WeightBuilds;
    m_Vertical.Build(sourceLength, destinationLength, scale);
}

void CFrameResampler::Resample(CFrame& destination, const CFrame& source)
{
    if (!IsRaw16(destination) || !IsRaw16(source))
        return;
    const uint32_t sourceWidth = uint32_t(source.GetWidth());
    const uint32_t sourceHeight = uint32_t(source.GetHeight());
    const uint32_t width = uint32_t(destination.GetWidth());
    const uint32_t height = uint32_t(destination.GetHeight());
    // An empty source has an infinite scale.
    if (sourceWidth == 0 || sourceHeight == 0 || width == 0 || height == 0)
        return;
    if (uint32_t(GetWidth()) != width || uint32_t(GetHeight()) != sourceHeight || GetBitDepth() != 16)
        Create(int32_t(width), int32_t(sourceHeight), 16);
    if (!IsRaw16(*this))
        return;

    const float scaleX = float(width) / float(sourceWidth);
    const float scaleY = float(height) / float(sourceHeight);
    if (!m_Horizontal.Matches(sourceWidth, width, scaleX))
        BuildHorizontalWeights(sourceWidth, width, scaleX);
    if (!m_Vertical.Matches(sourceHeight, height, scaleY))
        BuildVerticalWeights(sourceHeight, height, scaleY);
    if (m_Horizontal.GetCount() != width || m_Vertical.GetCount() != height)
        return;

    // Channels of one source row, then of the intermediate rows; sums of one
    // destination row, added contributor by contributor in list order.
    const uint32_t longest = sourceWidth > width ? sourceWidth : width;
    CScratch<uint8_t> channels(size_t(longest) * 3);
    CScratch<long double> sums(size_t(width) * 3);
    if (!channels.m_pData || !sums.m_pData)
        return;

    for (uint32_t y = 0; y < sourceHeight; ++y) {
        ExpandPixels(channels.m_pData, RowOf(source, int32_t(y)), sourceWidth);
        uint8_t* out = RowOf(*this, int32_t(y));
        for (uint32_t x = 0; x < width; ++x) {
            const CContributorList& list = m_Horizontal.GetList(x);
            long double blue = 0.0L, green = 0.0L, red = 0.0L;
            for (uint32_t k = 0; k < list.m_Count; ++k) {
                const long double weight = list.m_pContributors[k].m_Weight;
                const uint8_t* c = channels.m_pData + 3 * size_t(list.m_pContributors[k].m_SourceIndex);
                blue += weight * Extended(c[0]);
                green += weight * Extended(c[1]);
                red += weight * Extended(c[2]);
            }
            P16::Store(out + 2 * size_t(x), PackSums(blue, green, red));
        }
    }

    long double* const sum = sums.m_pData;
    for (uint32_t y = 0; y < height; ++y) {
        const CContributorList& list = m_Vertical.GetList(y);
        for (size_t i = 0; i < size_t(width) * 3; ++i)
            sum[i] = 0.0L;
        for (uint32_t k = 0; k < list.m_Count; ++k) {
            const long double weight = list.m_pContributors[k].m_Weight;
            ExpandPixels(channels.m_pData, RowOf(*this, list.m_pContributors[k].m_SourceIndex), width);
            for (size_t i = 0; i < size_t(width) * 3; ++i)
                sum[i] += weight * Extended(channels.m_pData[i]);
        }
        uint8_t* out = RowOf(destination, int32_t(y));
        for (uint32_t x = 0; x < width; ++x)
            P16::Store(out + 2 * size_t(x), PackSums(sum[3 * x], sum[3 * x + 1], sum[3 * x + 2]));
    }
}

CFrameResampler& GetFrameResampler()
{
    static CFrameResampler s_Resampler;
    return s_Resampler;
}
