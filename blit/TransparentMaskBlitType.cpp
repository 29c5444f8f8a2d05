#include "blit/TransparentMaskBlitType.h"

CTransparentMaskBlitType::CTransparentMaskBlitType() = default;

CTransparentMaskBlitType::~CTransparentMaskBlitType() = default;

CTransparentMaskBlitType& GetTransparentMaskBlitType()
{
    static CTransparentMaskBlitType s_Type;
    return s_Type;
}
