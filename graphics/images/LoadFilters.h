#pragma once

#include "graphics/images/LoadFilter.h"

#include <cstdint>

// The load filters that clean up decoded pixels. Each works on raw frames of the
// depths it names and answers false, leaving the frame alone, for any other frame.

// Moves the origin up and left by half the decoded size (the context), so the hot
// spot lands in the middle of the frame as it was before trimming.
class CCenterHotSpotFilter : public CLoadFilter
{
public:
    CCenterHotSpotFilter() : CLoadFilter(kFilterCenterHotSpot) {}
    CLoadFilter* Clone() const override { return new CCenterHotSpotFilter(); }
    bool Apply(CFrame& frame, const CIntRect& context) override;
};

// 32 bits: a pixel whose alpha is below the threshold gets alpha 0 (its colour stays).
class CAlphaThresholdFilter : public CLoadFilter
{
public:
    // The threshold as a fraction of full alpha: truncate(fraction x 255).
    explicit CAlphaThresholdFilter(float fraction);
    CLoadFilter* Clone() const override;
    bool Apply(CFrame& frame, const CIntRect& context) override;
    int32_t GetThreshold() const { return m_Threshold; }

private:
    int32_t m_Threshold;
};

// Treats black as transparent. Converting to 8 bits: dark pixels (every channel below
// 40) become index 0 or black. Otherwise a 24-bit frame is widened to 32 bits and every
// pixel of alpha above 5 takes its brightest channel as its alpha.
class CBlendWithBlackFilter : public CLoadFilter
{
public:
    CBlendWithBlackFilter() : CLoadFilter(kFilterBlendWithBlack) {}
    CLoadFilter* Clone() const override { return new CBlendWithBlackFilter(); }
    bool Apply(CFrame& frame, const CIntRect& context) override;
};

// 32 bits: a pixel whose channels are all below the limit becomes 0, 0, 0, 0.
class CDarkToTransparentFilter : public CLoadFilter
{
public:
    explicit CDarkToTransparentFilter(int32_t limit) : CLoadFilter(kFilterDarkToTransparent), m_Limit(limit) {}
    CLoadFilter* Clone() const override { return new CDarkToTransparentFilter(m_Limit); }
    bool Apply(CFrame& frame, const CIntRect& context) override;

private:
    int32_t m_Limit;
};

// Cuts the frame to the box of its pixels that are not blank, moving the origin so
// every kept pixel stays where it was relative to the hot spot; a blank frame loses
// its pixels.
class CTrimToOpaqueBoundsFilter : public CLoadFilter
{
public:
    CTrimToOpaqueBoundsFilter() : CLoadFilter(kFilterTrimToOpaqueBounds) {}
    CLoadFilter* Clone() const override { return new CTrimToOpaqueBoundsFilter(); }
    bool Apply(CFrame& frame, const CIntRect& context) override;
};

// 32 bits: divides the colours of translucent pixels by their alpha.
class CUnpremultiplyAlphaFilter : public CLoadFilter
{
public:
    CUnpremultiplyAlphaFilter() : CLoadFilter(kFilterUnpremultiplyAlpha) {}
    CLoadFilter* Clone() const override { return new CUnpremultiplyAlphaFilter(); }
    bool Apply(CFrame& frame, const CIntRect& context) override;
};

// 24 and 32 bits: the frame's palette becomes entries 1 to 254 quantized from a colour
// histogram of its pixels, entry 0 black and entry 255 white.
class CBuildPaletteFilter : public CLoadFilter
{
public:
    CBuildPaletteFilter() : CLoadFilter(kFilterBuildPalette) {}
    CLoadFilter* Clone() const override { return new CBuildPaletteFilter(); }
    bool Apply(CFrame& frame, const CIntRect& context) override;
};
