/*
 * Ties each supported pair of source and destination formats to the routine that draws it. The
 * constructor passes the whole table to RegisterRoutines, and the accessor hands out one shared
 * instance. Destinations are always raw, and 32-bit sources have rows for 24- and 32-bit
 * destinations only.
 */
#include "blit/NormalBlitType.h"

#include <array>

namespace {

// Each value qualifies the bit depth before it in a row: {16, kAlphaLayer, 24, kRaw} is a
// two-layer 16-bit source drawn onto raw 24-bit pixels.
constexpr int32_t kRaw = 0;
constexpr int32_t kFivePlanes = 2;
constexpr int32_t kAlphaLayer = 4;

// In registration order; the group line of the two-layer 16-bit drawer replaces the
// scalar one where MMX is usable.
constexpr std::array<CBlitterRegistration, 20> kRegistrations = {{
    {8, kRaw, 8, kRaw, ECpuNeed::None, &NormalBlit8To8},
    {8, kRaw, 16, kRaw, ECpuNeed::None, &NormalBlit8To16},
    {8, kRaw, 24, kRaw, ECpuNeed::None, &NormalBlit8To24},
    {8, kRaw, 32, kRaw, ECpuNeed::None, &NormalBlit8To32},
    {16, kRaw, 8, kRaw, ECpuNeed::None, &NormalBlit16To8},
    {16, kRaw, 16, kRaw, ECpuNeed::None, &NormalBlit16To16},
    {16, kRaw, 24, kRaw, ECpuNeed::None, &NormalBlit16To24},
    {16, kRaw, 32, kRaw, ECpuNeed::None, &NormalBlit16To32},
    {24, kRaw, 8, kRaw, ECpuNeed::None, &NormalBlit24To8},
    {24, kRaw, 16, kRaw, ECpuNeed::None, &NormalBlit24To16},
    {24, kRaw, 24, kRaw, ECpuNeed::None, &NormalBlit24To24},
    {24, kRaw, 32, kRaw, ECpuNeed::None, &NormalBlit24To32},
    {32, kRaw, 24, kRaw, ECpuNeed::None, &NormalBlit32To24},
    {32, kRaw, 32, kRaw, ECpuNeed::None, &NormalBlit32To32},
    {8, kFivePlanes, 8, kRaw, ECpuNeed::None, &NormalBlitRle8To8},
    {8, kFivePlanes, 16, kRaw, ECpuNeed::None, &NormalBlitRle8To16},
    {16, kAlphaLayer, 16, kRaw, ECpuNeed::None, &NormalBlitRleAlpha16To16},
    {16, kAlphaLayer, 16, kRaw, ECpuNeed::Mmx, &NormalBlitRleAlpha16To16Mmx},
    {16, kAlphaLayer, 24, kRaw, ECpuNeed::None, &NormalBlitRleAlpha16To24},
    {16, kAlphaLayer, 32, kRaw, ECpuNeed::None, &NormalBlitRleAlpha16To32},
}};

} // namespace

CNormalBlitType::CNormalBlitType() { RegisterRoutines(kRegistrations); }

CNormalBlitType::~CNormalBlitType() = default;

CNormalBlitType& GetNormalBlitType()
{
    // Built on the first call, and only once even if threads race to it. It is destroyed at
    // process exit, so static destructors that run later must not use the reference.
    static CNormalBlitType s_Type;
    return s_Type;
}
