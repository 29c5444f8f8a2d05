#pragma once

#include "blit/BlitType.h"

// The default drawing mode, registered as "Normal": copies between pixel formats and
// draws run-length frames with their translucency. Its routines are registered by its
// constructor; it has none yet, so it draws nothing.
class CNormalBlitType : public CBlitType
{
public:
    CNormalBlitType();
    ~CNormalBlitType() override;
};

CNormalBlitType& GetNormalBlitType();
