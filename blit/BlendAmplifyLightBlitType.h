#pragma once

#include "blit/BlitType.h"

// Brightening of the destination by the source, registered as "Blend Amplify Light".
// Its routines are registered by its constructor; it has none yet, so it draws
// nothing.
class CBlendAmplifyLightBlitType : public CBlitType
{
public:
    CBlendAmplifyLightBlitType();
    ~CBlendAmplifyLightBlitType() override;
};

CBlendAmplifyLightBlitType& GetBlendAmplifyLightBlitType();
