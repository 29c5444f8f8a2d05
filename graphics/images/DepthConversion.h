#pragma once

#include "graphics/images/LoadFilter.h"

#include <cstdint>

class CFrame;

// The load filter that converts a frame to its target depth in place: raw frames
// pixel by pixel, run-length frames inside their streams without changing their
// packets. Codes 11 and 12 make it (id 11), undithered and dithered; its depth is the
// display depth at the moment it was added.
class CConvertBitDepthFilter : public CLoadFilter
{
public:
    CConvertBitDepthFilter(bool dither, int32_t depth)
        : CLoadFilter(kFilterConvertBitDepth), m_Depth(depth), m_Dither(dither ? 1 : 0)
    {
    }
    CLoadFilter* Clone() const override { return new CConvertBitDepthFilter(m_Dither != 0, m_Depth); }
    // Always true. A frame without pixels only takes the target's depth bits; a frame
    // at the target is left alone; targets other than 8, 16 and 24 convert nothing.
    bool Apply(CFrame& frame, const CIntRect& context) override;

    int32_t GetDepth() const { return m_Depth; }
    bool IsDithered() const { return m_Dither != 0; }

private:
    int32_t m_Depth;
    uint8_t m_Dither;
};

// The conversions the filter runs, each in place on the frame's own blocks (pixels of
// the new format are never larger, so the blocks keep their sizes). A frame these do
// not handle is left as it is, depth bits included:
// - to 8 bits: raw 16-, 24- and 32-bit frames (nearest entry of the default palette,
//   entries 1-254; dithered: error diffusion onto the display palette), and
//   five-plane frames of 32-bit (all planes) or 24-bit pixels (plane 0);
// - to 16 bits: raw 24- and 32-bit frames (RGB565; dithered: error diffusion onto the
//   RGB565 levels) and alpha-layer frames of 32-bit pixels;
// - to 24 bits: raw 32-bit frames whose every alpha is 250 or more, and alpha-layer
//   frames of 32-bit pixels.
// Converted alpha-layer frames hold plane 2 as the bare alpha stream.
void ConvertTo8(CFrame& frame, bool dither);
void ConvertTo16(CFrame& frame, bool dither);
void ConvertTo24(CFrame& frame);

// Dithering of the opaque plane before it is encoded, in place on a raw 32-bit frame,
// alpha unchanged: every pixel's colour becomes the display palette entry chosen by
// error diffusion, or the RGB565 level (as 8-bit channels) it is diffused onto.
void DitherToPalette(CFrame& frame);
void DitherTo565Levels(CFrame& frame);
