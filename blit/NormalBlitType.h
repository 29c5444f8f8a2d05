#pragma once

#include "blit/BlitType.h"

// The default drawing mode, registered as "Normal": copies raw pixels between formats
// and draws run-length frames with their translucency (five-plane 8-bit frames by
// plane, two-layer 16-bit frames by alpha). A routine always reads the opacity, level,
// plane shift and colour table of the type it is called with: other types register
// these routines too.
class CNormalBlitType : public CBlitType
{
public:
    CNormalBlitType();
    ~CNormalBlitType() override;
};

CNormalBlitType& GetNormalBlitType();

// Raw sources (NormalBlitRaw.cpp). Below opacity 1.0 only these change: 8 to 8 mixes
// through g_BlendTableA, 16 to 16 blends with the level's full-alpha weight, 32 to 24
// weighs the source alpha through the level's map.
void NormalBlit8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                    const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlit8To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                     const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlit8To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                     const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlit8To32(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                     const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlit16To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                     const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlit16To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlit16To32(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlit24To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                     const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlit24To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlit24To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlit24To32(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlit32To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlit32To32(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                      const CIntRect& destinationRect, CBlitType* blitType);

// Run-length sources (NormalBlitRle.cpp). The five-plane drawers move every plane
// towards transparency by the type's plane shift instead of testing the opacity.
void NormalBlitRle8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                       const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlitRle8To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                        const CIntRect& destinationRect, CBlitType* blitType);
// The scalar and the group ("MMX") form of the two-layer 16-bit drawer; they round
// blended pixels differently, so one is chosen at load for the whole process.
void NormalBlitRleAlpha16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlitRleAlpha16To16Mmx(CFrameInterface* source, const CIntRect& sourceRect,
                                 CFrameInterface* destination, const CIntRect& destinationRect,
                                 CBlitType* blitType);
void NormalBlitRleAlpha16To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType* blitType);
void NormalBlitRleAlpha16To32(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType* blitType);
