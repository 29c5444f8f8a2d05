#pragma once

#include "blit/BlitType.h"

// Drawing with the background left out, registered as "Transparent Mask": the
// default of fonts and stand-alone frames. On raw 8- and 16-bit sources the pixel
// value 0 is transparent; run-length sources are transparent where they skip. Most
// pairs draw with the Normal type's routines; raw 24- and 32-bit sources are drawn
// as by Normal, without a key, and so is raw 16-bit onto 32 bits.
class CTransparentMaskBlitType : public CBlitType
{
public:
    CTransparentMaskBlitType();
    ~CTransparentMaskBlitType() override;
};

CTransparentMaskBlitType& GetTransparentMaskBlitType();

// Keyed raw routines: a source pixel 0 leaves the destination pixel as it is; the
// others are drawn as by Normal at full opacity, whatever the type's opacity.
void TransparentMaskBlit8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                             const CIntRect& destinationRect, CBlitType* blitType);
void TransparentMaskBlit8To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType* blitType);
void TransparentMaskBlit8To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType* blitType);
void TransparentMaskBlit8To32(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType* blitType);
void TransparentMaskBlit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                               const CIntRect& destinationRect, CBlitType* blitType);
void TransparentMaskBlit16To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                               const CIntRect& destinationRect, CBlitType* blitType);

// Two-layer 24-bit run-length sources: the opaque layer copied and the alpha layer
// blended by each pixel's alpha, both through the type's opacity when it is not 1.0.
// Onto 32-bit pixels only the colour bytes change; the fourth byte keeps its value.
void TransparentMaskBlitRleAlpha24To24(CFrameInterface* source, const CIntRect& sourceRect,
                                       CFrameInterface* destination, const CIntRect& destinationRect,
                                       CBlitType* blitType);
void TransparentMaskBlitRleAlpha24To32(CFrameInterface* source, const CIntRect& sourceRect,
                                       CFrameInterface* destination, const CIntRect& destinationRect,
                                       CBlitType* blitType);
