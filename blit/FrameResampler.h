#pragma once

#include "graphics/frames/Frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Resampling of raw 16-bit frames to another size with the separable cubic filter of
// Mitchell and Netravali (B = C = 1/3): a horizontal pass from the source into an
// intermediate frame of the destination's width and the source's height, then a
// vertical pass into the destination. The filter is not interpolating (a flat colour
// stays flat, edges soften slightly), and its weights are not normalised.

// The filter at distance x, in single precision.
float MitchellFilter(float x);

// A filtered channel value v (-128 to 383, entry v + 128) as its 5-6-5 field: the
// rounded v x 31 / 255 (v x 63 / 255 for green) held to the field, shifted into place.
// The range takes in the overshoot of the filter's negative lobes.
constexpr int32_t kResampleTableLength = 512;
constexpr int32_t kResampleTableBias = 128;
extern const std::array<uint32_t, kResampleTableLength> g_ResampleBlue5;
extern const std::array<uint32_t, kResampleTableLength> g_ResampleGreen6;
extern const std::array<uint32_t, kResampleTableLength> g_ResampleRed5;

// The table entry of a filtered sum: trunc(sum + 128.5), that is v = floor(sum + 0.5),
// held to the tables (sums beyond them cannot arise from channels 0 to 255 with these
// weights, but are never read outside).
int32_t ResampleTableIndex(long double sum);

// One source pixel's share of a destination pixel.
struct CContributor
{
    int32_t m_SourceIndex;
    float m_Weight;
};

// The contributors of one destination column or row, in order of source position.
// When every sum of their weighted channels (0 to 255) is exact in extended precision,
// the same contributors split in two groups whose sums are each exact in double
// precision: the weights from 2^-18 up (the large group, first), and the smaller ones
// (m_pSplit, else null). Then how far such a sum added in single precision, plus the
// tables' bias, may lie from the exact one.
struct CContributorList
{
    uint32_t m_Count;
    const CContributor* m_pContributors;
    const CContributor* m_pSplit;
    uint32_t m_LargeCount;
    float m_SingleError;
};

// The contributor lists of one axis and the key they were built for.
class CAxisWeights
{
public:
    CAxisWeights() = default;
    ~CAxisWeights() { Free(); }
    CAxisWeights(const CAxisWeights&) = delete;
    CAxisWeights& operator=(const CAxisWeights&) = delete;

    // One list per destination index i, around the source position i x (1 / scale),
    // each source index mirrored at the edges and held inside the source. False (no
    // lists) without memory or for an empty axis.
    bool Build(uint32_t sourceLength, uint32_t destinationLength, float scale);
    bool Matches(uint32_t sourceLength, uint32_t destinationLength, float scale) const
    {
        return m_pLists && m_Scale == scale && m_DestinationLength == destinationLength &&
               m_SourceLength == sourceLength;
    }
    void Free();

    uint32_t GetCount() const { return m_pLists ? m_DestinationLength : 0; }
    const CContributorList& GetList(uint32_t index) const { return m_pLists[index]; }

private:
    CContributorList* m_pLists = nullptr;
    CContributor* m_pContributors = nullptr;
    CContributor* m_pSplit = nullptr;
    float m_Scale = 0.0f;
    uint32_t m_DestinationLength = 0;
    uint32_t m_SourceLength = 0;
};

// The expanded channels of the resampler's passes, kept between calls; grows only.
template <typename Channel>
struct CResampleChannels
{
    CResampleChannels() = default;
    ~CResampleChannels() { std::free(m_pData); }
    CResampleChannels(const CResampleChannels&) = delete;
    CResampleChannels& operator=(const CResampleChannels&) = delete;

    // Room for count channels; false without memory (the block is then left as it was).
    bool Reserve(size_t count)
    {
        if (count <= m_Capacity)
            return true;
        auto* data = static_cast<Channel*>(std::realloc(m_pData, sizeof(Channel) * count));
        if (!data)
            return false;
        m_pData = data;
        m_Capacity = count;
        return true;
    }
    void Release()
    {
        std::free(m_pData);
        m_pData = nullptr;
        m_Capacity = 0;
    }

    Channel* m_pData = nullptr;
    size_t m_Capacity = 0;
};

// The resampler of the scaled blit type. It is itself a frame, the intermediate
// image of the two passes, and keeps that frame, its expanded channels and both axes'
// lists between calls: an axis is rebuilt only when its scale or lengths change, so
// many frames resized by the same factors build their lists once.
//
// The sums are defined in extended precision, added in list order. Where a list's sums
// are exact there, they are first added four channels at a time in single precision:
// a sum further than the list's error bound from every whole table index gives the
// exact sum's entry. Pixels with a sum nearer are added in double precision, as two
// exact partial sums whose total's entry is found exactly. The pixels of the other
// lists (with weights below about 2^-30) are added in extended precision.
class CFrameResampler : public CFrame
{
public:
    CFrameResampler() = default;
    ~CFrameResampler() override = default;
    CFrameResampler(const CFrameResampler&) = delete;
    CFrameResampler& operator=(const CFrameResampler&) = delete;

    // The whole raw 16-bit source into the whole raw 16-bit destination. An empty
    // source or destination is not resampled.
    void Resample(CFrame& destination, const CFrame& source);
    void BuildHorizontalWeights(uint32_t sourceLength, uint32_t destinationLength, float scale);
    void BuildVerticalWeights(uint32_t sourceLength, uint32_t destinationLength, float scale);

    const CAxisWeights& GetHorizontalWeights() const { return m_Horizontal; }
    const CAxisWeights& GetVerticalWeights() const { return m_Vertical; }
    // How many times an axis's lists were built.
    uint32_t GetWeightBuildCount() const { return m_WeightBuilds; }
    // Pixels of both passes added again in double precision, and those added in
    // extended precision.
    uint64_t GetDoublePixelCount() const { return m_DoublePixels; }
    uint64_t GetExtendedPixelCount() const { return m_ExtendedPixels; }

private:
    // One pixel of the horizontal pass from a source row's channels, four a pixel.
    uint32_t HorizontalPixel(const CContributorList& list, const float* row);
    // Four pixels of the vertical pass, from column x of the intermediate rows (three
    // channels a pixel, rowChannels a row), stored from out on.
    void VerticalFourPixels(const CContributorList& list, const int16_t* intermediate, size_t rowChannels, uint32_t x,
                            uint8_t* out);

    CAxisWeights m_Horizontal;
    CAxisWeights m_Vertical;
    CResampleChannels<int16_t> m_Channels;
    CResampleChannels<float> m_SingleChannels;
    uint32_t m_WeightBuilds = 0;
    uint64_t m_DoublePixels = 0;
    uint64_t m_ExtendedPixels = 0;
};

// Built on first use, destroyed at unload.
CFrameResampler& GetFrameResampler();
