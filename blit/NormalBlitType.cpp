#include "blit/NormalBlitType.h"

CNormalBlitType::CNormalBlitType() = default;

CNormalBlitType::~CNormalBlitType() = default;

CNormalBlitType& GetNormalBlitType()
{
    static CNormalBlitType s_Type;
    return s_Type;
}
