#pragma once

#include "blit/BlitType.h"

// Brightening of the destination by the source, registered as "Blend Amplify Light":
// the opaque layer of a two-layer 16-bit frame drawn at full opacity makes every
// destination pixel Amplify565(d, s) (PixelBlends.h), and its alpha layer paints
// white at any opacity. Below full opacity the opaque layer blends as Normal's does,
// without amplifying. Every other pair is drawn as by "Blend Black Bias"
// (BlendLightBlitType.h), the 8-bit ones through this type's own table T.
class CBlendAmplifyLightBlitType : public CBlitType
{
public:
    CBlendAmplifyLightBlitType();
    ~CBlendAmplifyLightBlitType() override;
};

CBlendAmplifyLightBlitType& GetBlendAmplifyLightBlitType();

// The scalar and the group ("MMX") form of the two-layer 16-bit drawer: the same
// pixels at full opacity; below it they blend as span tables 14/15 and 20/21 do.
void AmplifyBlitRleAlpha16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                               const CIntRect& destinationRect, CBlitType* blitType);
void AmplifyBlitRleAlpha16To16Mmx(CFrameInterface* source, const CIntRect& sourceRect,
                                  CFrameInterface* destination, const CIntRect& destinationRect,
                                  CBlitType* blitType);
