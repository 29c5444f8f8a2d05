/*
 * Sets up the Transparent Mask type as a table of routines. Each row pairs a source and a
 * destination, by bit depth and layout, with the function that draws it and the processor feature
 * it needs. The constructor hands the whole table to RegisterRoutines, and callers share one
 * instance through GetTransparentMaskBlitType.
 */
#include "blit/TransparentMaskBlitType.h"

#include "blit/NormalBlitType.h"

#include <array>

namespace {

constexpr int32_t kRaw = 0;
// Used here for 8-bit run-length sources only.
constexpr int32_t kFivePlanes = 2;
// Used for the two-layer 16- and 24-bit sources; every destination in the table is raw.
constexpr int32_t kAlphaLayer = 4;

// In registration order. Raw 16-bit onto 32 bits takes the unkeyed Normal routine, so
// black pixels of such a source are drawn.
constexpr std::array<CBlitterRegistration, 18> kRegistrations = {{
    {8, kRaw, 8, kRaw, ECpuNeed::None, &TransparentMaskBlit8To8},
    {8, kRaw, 16, kRaw, ECpuNeed::None, &TransparentMaskBlit8To16},
    {8, kRaw, 24, kRaw, ECpuNeed::None, &TransparentMaskBlit8To24},
    {8, kRaw, 32, kRaw, ECpuNeed::None, &TransparentMaskBlit8To32},
    {16, kRaw, 16, kRaw, ECpuNeed::None, &TransparentMaskBlit16To16},
    {16, kRaw, 24, kRaw, ECpuNeed::None, &TransparentMaskBlit16To24},
    {16, kRaw, 32, kRaw, ECpuNeed::None, &NormalBlit16To32},
    {24, kRaw, 24, kRaw, ECpuNeed::None, &NormalBlit24To24},
    {24, kRaw, 32, kRaw, ECpuNeed::None, &NormalBlit24To32},
    {32, kRaw, 24, kRaw, ECpuNeed::None, &NormalBlit32To24},
    {32, kRaw, 32, kRaw, ECpuNeed::None, &NormalBlit32To32},
    {8, kFivePlanes, 8, kRaw, ECpuNeed::None, &NormalBlitRle8To8},
    {8, kFivePlanes, 16, kRaw, ECpuNeed::None, &NormalBlitRle8To16},
    {16, kAlphaLayer, 16, kRaw, ECpuNeed::None, &NormalBlitRleAlpha16To16},
    {16, kAlphaLayer, 16, kRaw, ECpuNeed::Mmx, &NormalBlitRleAlpha16To16Mmx},
    {16, kAlphaLayer, 32, kRaw, ECpuNeed::None, &NormalBlitRleAlpha16To32},
    {24, kAlphaLayer, 24, kRaw, ECpuNeed::None, &TransparentMaskBlitRleAlpha24To24},
    {24, kAlphaLayer, 32, kRaw, ECpuNeed::None, &TransparentMaskBlitRleAlpha24To32},
}};

} // namespace

CTransparentMaskBlitType::CTransparentMaskBlitType() { RegisterRoutines(kRegistrations); }

CTransparentMaskBlitType::~CTransparentMaskBlitType() = default;

CTransparentMaskBlitType& GetTransparentMaskBlitType()
{
    // Built on the first call, so it can be used during static initialisation too: the table it
    // registers is a compile-time constant.
    static CTransparentMaskBlitType s_Type;
    return s_Type;
}
