#include "blit/BlendLightBlitType.h"

CBlendLightBlitType::CBlendLightBlitType() = default;

CBlendLightBlitType::~CBlendLightBlitType() = default;

CBlendLightBlitType& GetBlendBlackBiasBlitType()
{
    static CBlendLightBlitType s_Type;
    return s_Type;
}

CBlendLightBlitType& GetBlendTestLightBlitType()
{
    static CBlendLightBlitType s_Type;
    return s_Type;
}
