#pragma once

#include "blit/BlitType.h"

// The one blit type whose two rectangles differ in size: it stretches or shrinks the
// source rectangle onto the destination rectangle by filtered resampling
// (FrameResampler.h). It is not registered by name; the frame code that makes resized
// copies of frames draws through it directly with BlitClipped.
class CScaledBlitType : public CBlitType
{
public:
    CScaledBlitType();
    ~CScaledBlitType() override;

    bool IsUnscaled() const override { return false; }
};

CScaledBlitType& GetScaledBlitType();
// Builds the type; the start-up of the blit types runs it once, in its place.
void InitScaledBlitType();

// Raw 16-bit onto raw 16-bit: the source rectangle is copied out with the Normal
// type, resampled to the destination rectangle's size and drawn there with the
// Normal type (whose opacity applies to both draws). An empty source or destination
// rectangle draws nothing.
void ScaledBlit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType);
// Raw 8-bit onto raw 8-bit: the same through 16-bit pixels, the result dithered back
// to 8 bits before it is drawn.
void ScaledBlit8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                    const CIntRect& destinationRect, CBlitType* blitType);
