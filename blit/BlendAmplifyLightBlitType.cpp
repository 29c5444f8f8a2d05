#include "blit/BlendAmplifyLightBlitType.h"

CBlendAmplifyLightBlitType::CBlendAmplifyLightBlitType() = default;

CBlendAmplifyLightBlitType::~CBlendAmplifyLightBlitType() = default;

CBlendAmplifyLightBlitType& GetBlendAmplifyLightBlitType()
{
    static CBlendAmplifyLightBlitType s_Type;
    return s_Type;
}
