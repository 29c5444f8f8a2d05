#include "blit/FrameResampler.h"

#include "blit/PixelAccess.h"
#include "blit/PixelPacking.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Working rows up to this size stay for the next resample.
constexpr size_t kKeptWorkingBytes = size_t(1) << 20;

// The sums are added in extended precision.
using Extended = long double;

// Two channels of the double-precision sums, and their table entries; four of the
// single-precision sums.
using V2d = double __attribute__((vector_size(16)));
using V2i = int32_t __attribute__((vector_size(8)));
using V2s = int16_t __attribute__((vector_size(4)));
using V2f = float __attribute__((vector_size(8)));
using V4f = float __attribute__((vector_size(16)));
using V4i = int32_t __attribute__((vector_size(16)));
using V4s = int16_t __attribute__((vector_size(8)));

// The unit roundoff of single precision.
constexpr float kSingleRoundoff = 5.9604645e-8f;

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

// The channels of a run of RGB565 pixels, pixel by pixel: blue, green, red, and with a
// stride of 4 a zero. The intermediate rows hold 16-bit integers, which the x87 unit
// loads straight from memory; a source row is held as floats, whole numbers to 255
// that are exact in every precision its sums are added in.
template <size_t Stride, typename Channel>
void ExpandPixels(Channel* channels, const uint8_t* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = P16::Load(pixels + 2 * size_t(i));
        Channel* c = channels + Stride * i;
        c[0] = Channel(g_Expand5To8[p & 31]);
        c[1] = Channel(g_Expand6To8[(p >> 5) & 63]);
        c[2] = Channel(g_Expand5To8[(p >> 11) & 31]);
        if constexpr (Stride == 4)
            c[3] = Channel(0);
    }
}

// The table entries of four single-precision sums, when all four are certain: each
// plus the bias lies inside the tables and at least error from a whole number, so the
// exact sum, within error of it, has the same floor.
bool CertainIndices(V4f sums, float error, V4i& indices)
{
    const V4f biased = sums + 128.5f;
    indices = __builtin_convertvector(biased, V4i);
    const V4f fraction = biased - __builtin_convertvector(indices, V4f);
    const V4i certain = (biased >= 1.0f) & (biased < float(kResampleTableLength - 1)) & (fraction >= error) &
                        (fraction <= 1.0f - error);
    return (certain[0] & certain[1] & certain[2] & certain[3]) != 0;
}

V4f LoadChannelsSingle(const int16_t* channels)
{
    V4s packed;
    std::memcpy(&packed, channels, sizeof packed);
    return __builtin_convertvector(packed, V4f);
}

// Weights from 2^(kLargeExponent - 1) up make the large group of a split list.
constexpr int kLargeExponent = -17;

// The table entries of two exact sums, each the sum of its large and small partial
// sums: floor(large + small + 128.5) held to the tables, as ResampleTableIndex gives
// them. The large sum plus 128.5 is exact, and so is its fraction; the small sum can
// only move the floor by one, which exact comparisons with that fraction decide.
V2i ExactIndices(V2d large, V2d small)
{
    const V2d biased = large + 128.5;
    V2i index = __builtin_convertvector(biased, V2i);
    const V2d fraction = biased - __builtin_convertvector(index, V2d);
    const auto up = __builtin_convertvector((small > 0.0) & (small >= 1.0 - fraction), V2i);
    const auto down = __builtin_convertvector((small < 0.0) & (fraction < -small), V2i);
    // Comparisons give -1 for true.
    index = index - up + down;
    index = index < 0 ? 0 : index;
    return index > kResampleTableLength - 1 ? kResampleTableLength - 1 : index;
}

uint32_t PackIndices(int32_t blue, int32_t green, int32_t red)
{
    return g_ResampleRed5[size_t(red)] | g_ResampleGreen6[size_t(green)] | g_ResampleBlue5[size_t(blue)];
}

V2d LoadChannels(const int16_t* channels)
{
    V2s packed;
    std::memcpy(&packed, channels, sizeof packed);
    return __builtin_convertvector(packed, V2d);
}

int ExponentOf(float weight)
{
    int exponent = 0;
    (void)std::frexp(weight, &exponent);
    return exponent;
}

// Whether the contributors' sums of channels 0 to 255 are exact with a mantissa of
// that many bits, each plus the bias when it is given: a weight f x 2^e (0.5 <= |f| <
// 1, 24 bits) is a multiple of 2^(e - 24), so every product and partial sum is a
// multiple of the smallest weight's step, and none rounds below 2^bits steps.
bool IsExact(const CContributor* contributors, uint32_t count, int bits, double bias)
{
    double magnitude = bias;
    int smallest = INT_MAX;
    for (uint32_t k = 0; k < count; ++k) {
        const float weight = contributors[k].m_Weight;
        if (weight == 0.0f)
            continue;
        const int exponent = ExponentOf(weight);
        smallest = exponent < smallest ? exponent : smallest;
        magnitude += 255.0 * std::fabs(double(weight));
    }
    return smallest == INT_MAX || magnitude < std::ldexp(1.0, bits + smallest - 24);
}

uint32_t PackSums(long double blue, long double green, long double red)
{
    return PackIndices(ResampleTableIndex(blue), ResampleTableIndex(green), ResampleTableIndex(red));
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

// One pixel of a pass: the channels of each contributor (at channels + stride x its
// source index) weighted and added in list order, blue, green and red apart.
template <typename Channel>
uint32_t FilterPixel(const CContributorList& list, const Channel* channels, size_t stride)
{
    long double blue = 0.0L, green = 0.0L, red = 0.0L;
    for (uint32_t k = 0; k < list.m_Count; ++k) {
        const long double weight = list.m_pContributors[k].m_Weight;
        const Channel* c = channels + stride * size_t(list.m_pContributors[k].m_SourceIndex);
        blue += weight * Extended(c[0]);
        green += weight * Extended(c[1]);
        red += weight * Extended(c[2]);
    }
    return PackSums(blue, green, red);
}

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
    // int32_t(index) would switch the x87 rounding mode to truncation and back for each
    // conversion, which stalls the pipeline. Rounding to double keeps the current mode
    // and can only carry up across an integer (integers this small are exact as
    // doubles), so one downward step restores the truncation.
    int32_t truncated = int32_t(double(index));
    if (Extended(truncated) > index)
        --truncated;
    return truncated;
}

void CAxisWeights::Free()
{
    std::free(m_pLists);
    std::free(m_pContributors);
    std::free(m_pSplit);
    m_pLists = nullptr;
    m_pContributors = nullptr;
    m_pSplit = nullptr;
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
    m_pSplit = static_cast<CContributor*>(std::malloc(sizeof(CContributor) * (total ? total : 1)));
    if (!m_pLists || !m_pContributors || !m_pSplit) {
        Free();
        return false;
    }
    CContributor* next = m_pContributors;
    for (uint32_t i = 0; i < destinationLength; ++i) {
        const float center = float(i) * step;
        int64_t first, last;
        range(i, first, last);
        const uint32_t count = uint32_t(last - first + 1);
        CContributor* const contributors = next;
        for (int64_t j = first; j <= last; ++j) {
            const float distance = center - float(j);
            const float weight = magnify ? MitchellFilter(distance) : MitchellFilter(distance * scale) * scale;
            *next++ = CContributor{MirroredIndex(j, sourceLength), weight};
        }
        // Adding n products in order rounds each at most n times, a relative error of at
        // most (n + 1) u in all; adding the bias rounds once more, below 512 u. The margin
        // takes in the bound's own rounding.
        float absolute = 0.0f;
        for (uint32_t k = 0; k < count; ++k)
            absolute += std::fabs(contributors[k].m_Weight);
        const float singleError =
            float(count + 1) * kSingleRoundoff * 1.01f * 255.0f * absolute + 512.0f * kSingleRoundoff + 1.0e-6f;
        m_pLists[i] = CContributorList{count, contributors, nullptr, 0, singleError};
        // The split: the large weights, then the small ones, each group exact in double
        // precision (the large one with the bias added), and all exact in extended.
        CContributor* const split = m_pSplit + (contributors - m_pContributors);
        uint32_t large = 0;
        for (uint32_t k = 0; k < count; ++k)
            if (ExponentOf(contributors[k].m_Weight) >= kLargeExponent)
                split[large++] = contributors[k];
        uint32_t small = large;
        for (uint32_t k = 0; k < count; ++k)
            if (ExponentOf(contributors[k].m_Weight) < kLargeExponent)
                split[small++] = contributors[k];
        if (IsExact(contributors, count, 64, 0.0) && IsExact(split, large, 53, 128.5) &&
            IsExact(split + large, count - large, 53, 0.0)) {
            m_pLists[i].m_pSplit = split;
            m_pLists[i].m_LargeCount = large;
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

uint32_t CFrameResampler::HorizontalPixel(const CContributorList& list, const float* row)
{
    if (!list.m_pSplit) {
        ++m_ExtendedPixels;
        return FilterPixel(list, row, 4);
    }
    V4f single = {};
    for (uint32_t k = 0; k < list.m_Count; ++k) {
        V4f channels;
        std::memcpy(&channels, row + 4 * size_t(list.m_pContributors[k].m_SourceIndex), sizeof channels);
        single = single + channels * list.m_pContributors[k].m_Weight;
    }
    V4i certain;
    if (CertainIndices(single, list.m_SingleError, certain))
        return PackIndices(certain[0], certain[1], certain[2]);
    ++m_DoublePixels;
    // Blue and green, red and 0: the large group's sums, then the small's.
    const auto add = [&](uint32_t from, uint32_t to, V2d& blueGreen, V2d& red) {
        for (uint32_t k = from; k < to; ++k) {
            const CContributor& contributor = list.m_pSplit[k];
            V2f pair[2];
            std::memcpy(pair, row + 4 * size_t(contributor.m_SourceIndex), sizeof pair);
            blueGreen = blueGreen + __builtin_convertvector(pair[0], V2d) * double(contributor.m_Weight);
            red = red + __builtin_convertvector(pair[1], V2d) * double(contributor.m_Weight);
        }
    };
    V2d largeBlueGreen = {}, largeRed = {}, smallBlueGreen = {}, smallRed = {};
    add(0, list.m_LargeCount, largeBlueGreen, largeRed);
    add(list.m_LargeCount, list.m_Count, smallBlueGreen, smallRed);
    const V2i blueGreen = ExactIndices(largeBlueGreen, smallBlueGreen);
    return PackIndices(blueGreen[0], blueGreen[1], ExactIndices(largeRed, smallRed)[0]);
}

void CFrameResampler::VerticalFourPixels(const CContributorList& list, const int16_t* intermediate, size_t rowChannels,
                                         uint32_t x, uint8_t* out)
{
    // Their twelve channels in three vectors, or six pairs.
    V4f single[3] = {};
    for (uint32_t k = 0; k < list.m_Count; ++k) {
        const int16_t* channels =
            intermediate + rowChannels * size_t(list.m_pContributors[k].m_SourceIndex) + 3 * size_t(x);
        const float weight = list.m_pContributors[k].m_Weight;
        for (int v = 0; v < 3; ++v)
            single[v] = single[v] + LoadChannelsSingle(channels + 4 * v) * weight;
    }
    V4i certain[3];
    if (CertainIndices(single[0], list.m_SingleError, certain[0]) &&
        CertainIndices(single[1], list.m_SingleError, certain[1]) &&
        CertainIndices(single[2], list.m_SingleError, certain[2])) {
        const int32_t* index = reinterpret_cast<const int32_t*>(certain);
        for (int p = 0; p < 4; ++p)
            P16::Store(out + 2 * size_t(p), PackIndices(index[3 * p], index[3 * p + 1], index[3 * p + 2]));
        return;
    }
    m_DoublePixels += 4;
    const auto add = [&](uint32_t from, uint32_t to, V2d* sums) {
        for (uint32_t k = from; k < to; ++k) {
            const CContributor& contributor = list.m_pSplit[k];
            const int16_t* channels = intermediate + rowChannels * size_t(contributor.m_SourceIndex) + 3 * size_t(x);
            for (int v = 0; v < 6; ++v)
                sums[v] = sums[v] + LoadChannels(channels + 2 * v) * double(contributor.m_Weight);
        }
    };
    V2d large[6] = {}, small[6] = {};
    add(0, list.m_LargeCount, large);
    add(list.m_LargeCount, list.m_Count, small);
    int32_t index[12];
    for (int v = 0; v < 6; ++v) {
        const V2i pair = ExactIndices(large[v], small[v]);
        index[2 * v] = pair[0];
        index[2 * v + 1] = pair[1];
    }
    for (int p = 0; p < 4; ++p)
        P16::Store(out + 2 * size_t(p), PackIndices(index[3 * p], index[3 * p + 1], index[3 * p + 2]));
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

    // The channels of one source row, expanded once for every way its pixels are
    // added, and of every intermediate row.
    const size_t rowChannels = size_t(width) * 3;
    if (!m_Channels.Reserve(rowChannels * sourceHeight) || !m_SingleChannels.Reserve(size_t(sourceWidth) * 4))
        return;
    int16_t* const intermediate = m_Channels.m_pData;
    float* const sourceRow = m_SingleChannels.m_pData;

    for (uint32_t y = 0; y < sourceHeight; ++y) {
        ExpandPixels<4>(sourceRow, RowOf(source, int32_t(y)), sourceWidth);
        uint8_t* out = RowOf(*this, int32_t(y));
        for (uint32_t x = 0; x < width; ++x) {
            const CContributorList& list = m_Horizontal.GetList(x);
            P16::Store(out + 2 * size_t(x), HorizontalPixel(list, sourceRow));
        }
        ExpandPixels<3>(intermediate + rowChannels * y, out, width);
    }

    for (uint32_t y = 0; y < height; ++y) {
        const CContributorList& list = m_Vertical.GetList(y);
        uint8_t* out = RowOf(destination, int32_t(y));
        uint32_t x = 0;
        // Four pixels at a time where the weights were split for exact sums.
        for (; list.m_pSplit && x + 4 <= width; x += 4)
            VerticalFourPixels(list, intermediate, rowChannels, x, out + 2 * size_t(x));
        if (!list.m_pSplit)
            m_ExtendedPixels += width;
        for (; x < width; ++x)
            P16::Store(out + 2 * size_t(x), FilterPixel(list, intermediate + 3 * size_t(x), rowChannels));
    }
    // The working rows of a screen-sized picture are let go: a process that met a large
    // screen once would keep them for the small pictures that follow.
    if (m_Channels.m_Capacity * sizeof(int16_t) > kKeptWorkingBytes)
        m_Channels.Release();
    if (m_SingleChannels.m_Capacity * sizeof(float) > kKeptWorkingBytes)
        m_SingleChannels.Release();
    if (size_t(GetWidth()) * size_t(GetHeight()) * 2 > kKeptWorkingBytes)
        FreePixels();
}

CFrameResampler& GetFrameResampler()
{
    static CFrameResampler s_Resampler;
    return s_Resampler;
}
