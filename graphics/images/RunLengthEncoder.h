#pragma once

#include "graphics/images/LoadFilter.h"

#include <cstdint>

class CFrame;

// The load filter that encodes a frame into the run-length form (RunLengthFormat.h)
// in place. It runs before the conversion to the display depth, so it encodes 32-bit
// pixels (24-bit frames are widened first), or raw 8-bit and 16-bit frames as they
// are; the conversion then rewrites the pixels inside the streams.
//
// Rows are cut into packets the same way for every pixel kind: transparent pixels
// become skips; each span of other pixels becomes fills of runs longer than the fill
// threshold T and literals of the rest, a literal ending at the span's end, after 63
// pixels, or just before a pixel that starts a run of at least T. Which pixels count
// as equal depends on what the frame is being made for (EncodeFivePlanes,
// EncodeAlphaLayer).
class CRunLengthEncodeFilter : public CLoadFilter
{
public:
    static constexpr int32_t kModeFivePlanes = 0;
    static constexpr int32_t kModeAlphaLayer = 1;

    explicit CRunLengthEncodeFilter(int32_t mode) : CLoadFilter(kFilterRunLengthEncode), m_Mode(mode) {}
    CLoadFilter* Clone() const override { return new CRunLengthEncodeFilter(m_Mode); }
    // Raw 8-bit frames become five-plane frames of one plane, raw 16-bit frames
    // alpha-layer frames of one plane; 32-bit frames (and widened 24-bit ones) are
    // encoded by the mode, except that a 24-bit frame for a target other than 8 or 16
    // bits stays a raw 32-bit frame (false). A frame without pixels is left alone
    // (true); an encoded frame is refused (false). The origin always stays.
    bool Apply(CFrame& frame, const CIntRect& context) override;
    int32_t GetMode() const { return m_Mode; }

private:
    int32_t m_Mode;
};

// The fill threshold T, 8 at start: a run becomes a fill packet only when it is longer
// than T. With kRleNoFillsThreshold no fill packet arises, as no run is counted beyond
// 63. Returns n.
constexpr uint32_t kRleNoFillsThreshold = 64;
uint32_t SetRleFillThreshold(uint32_t n);
uint32_t GetRleFillThreshold();

// Sets the fill threshold for its lifetime, then puts back the one it found.
class CRleFillThresholdScope
{
public:
    explicit CRleFillThresholdScope(uint32_t threshold) : m_Previous(GetRleFillThreshold())
    {
        SetRleFillThreshold(threshold);
    }
    ~CRleFillThresholdScope() { SetRleFillThreshold(m_Previous); }
    CRleFillThresholdScope(const CRleFillThresholdScope&) = delete;
    CRleFillThresholdScope& operator=(const CRleFillThresholdScope&) = delete;

private:
    uint32_t m_Previous;
};

// The two modes for a raw 32-bit frame. The target depth and the dithering are those
// of the conversion filter that follows the encoding filter in its list (else the
// display depth, undithered).
//
// Five planes: plane 0 takes the pixels of alpha 230-255, planes 1 to 4 those of
// 179-229, 128-178, 77-127 and 26-76 (a band without pixels leaves its plane null);
// alpha 25 or less is dropped. Runs compare the pixels' nearest entries of the default
// palette (their colours when it is empty).
bool EncodeFivePlanes(const CLoadFilter& filter, CFrame& frame);
// Alpha layer: plane 0 takes the pixels of alpha 251-255, planes 1 and 2 (the same
// packets twice, the colour and the alpha plane) those of 6-250; alpha 5 or less is
// dropped. For 16 bits runs compare RGB565 values (and, in the layer, alpha >> 3 too);
// for 8 bits plane 0 compares palette entries as above and the layer makes no fills.
// Other targets are refused (false, frame unchanged).
bool EncodeAlphaLayer(const CLoadFilter& filter, CFrame& frame);

// The destination becomes a 32-bit frame of the source's size holding the source
// pixels whose alpha a satisfies low < a <= min(high, 255), every other pixel 0.
void ExtractAlphaBand(CFrame& destination, const CFrame& source, int32_t low, int32_t high);
