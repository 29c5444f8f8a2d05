#pragma once

#include "blit/BlitType.h"

// The blend of 8-bit sources with the destination through a table of the type, with
// two instances registered as "Blend Black Bias" and "Blend Test Light". Its routines
// are registered by its constructor; it has none yet, so it draws nothing.
class CBlendLightBlitType : public CBlitType
{
public:
    CBlendLightBlitType();
    ~CBlendLightBlitType() override;
};

CBlendLightBlitType& GetBlendBlackBiasBlitType();
CBlendLightBlitType& GetBlendTestLightBlitType();
