#pragma once

#include "blit/BlendLightBlitType.h"
#include "blit/NormalBlitType.h"
#include "blit/TransparentMaskBlitType.h"
#include "runtime/os/CpuInfo.h"
#include "tests/blit/BlitTestSupport.h"

// The light blends register the same eight routines but for 16-bit frames with an
// alpha layer, which each type draws its own way (plain, or in groups of four where
// the processor offers them).
inline void ExpectLightBlendRoutines(const CBlitType& type, DrawRoutine alpha16, DrawRoutine alpha16Group)
{
    const bool mmx = CCpuInfo::GetInstance().HasMmx();
    const CBlitterEntry expected[] = {
        {8, 0, 8, 0, &BlendLightBlit8To8},
        {16, 0, 16, 0, mmx ? &BlendLightBlit16To16Mmx : &NormalBlit16To16},
        {24, 0, 24, 0, &NormalBlit24To24},
        {32, 0, 24, 0, &NormalBlit32To24},
        {32, 0, 32, 0, &NormalBlit32To32},
        {8, 2, 8, 0, &BlendLightBlitRle8To8},
        {16, 4, 16, 0, mmx ? alpha16Group : alpha16},
        {24, 4, 24, 0, &TransparentMaskBlitRleAlpha24To24},
    };
    ExpectRoutines(type, expected);
}
