#pragma once

#include "blit/BlitType.h"

// Drawing with pixel value 0 of raw 8- and 16-bit sources transparent, registered as
// "Transparent Mask": the default of fonts and sequences. Its routines are registered
// by its constructor; it has none yet, so it draws nothing.
class CTransparentMaskBlitType : public CBlitType
{
public:
    CTransparentMaskBlitType();
    ~CTransparentMaskBlitType() override;
};

CTransparentMaskBlitType& GetTransparentMaskBlitType();
