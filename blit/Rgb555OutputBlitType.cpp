/*
 * Ties the 5-5-5 drawing routines to the blit types that offer them. Each table pairs source and
 * destination depths with a routine, and the constructor of a type hands its table to
 * RegisterRoutines. The Get functions each keep one object for the whole program, so callers share
 * it along with any amount set on it.
 */
#include "blit/Rgb555OutputBlitType.h"

#include <array>

namespace {

constexpr int32_t kRaw = 0;

// In registration order; a group line replaces the scalar one before it where MMX is
// usable.
constexpr std::array<CBlitterRegistration, 4> kRgb555Output = {{
    {8, kRaw, 16, kRaw, ECpuNeed::None, &Rgb555OutputBlit8To16},
    {16, kRaw, 16, kRaw, ECpuNeed::None, &Rgb555OutputBlit16To16},
    {16, kRaw, 16, kRaw, ECpuNeed::Mmx, &Rgb555OutputBlit16To16Mmx},
    {24, kRaw, 16, kRaw, ECpuNeed::None, &Rgb555OutputBlit24To16},
}};

// Only the two 16-bit routines read the amount; 8- and 24-bit sources go through the plain 5-5-5
// routines, whatever the amount is.
constexpr std::array<CBlitterRegistration, 4> kAddSaturate = {{
    {8, kRaw, 16, kRaw, ECpuNeed::None, &Rgb555OutputBlit8To16},
    {16, kRaw, 16, kRaw, ECpuNeed::None, &AddSaturate16Blit16To16},
    {16, kRaw, 16, kRaw, ECpuNeed::Mmx, &AddSaturate16Blit16To16Mmx},
    {24, kRaw, 16, kRaw, ECpuNeed::None, &Rgb555OutputBlit24To16},
}};

// The 16-bit routines here cast their type to CSaturate16BlitType, so this table belongs only with
// types derived from it.
constexpr std::array<CBlitterRegistration, 4> kSubtractSaturate = {{
    {8, kRaw, 16, kRaw, ECpuNeed::None, &Rgb555OutputBlit8To16},
    {16, kRaw, 16, kRaw, ECpuNeed::None, &SubtractSaturate16Blit16To16},
    {16, kRaw, 16, kRaw, ECpuNeed::Mmx, &SubtractSaturate16Blit16To16Mmx},
    {24, kRaw, 16, kRaw, ECpuNeed::None, &Rgb555OutputBlit24To16},
}};

} // namespace

CRgb555OutputBlitType::CRgb555OutputBlitType() { RegisterRoutines(kRgb555Output); }

CRgb555OutputBlitType::~CRgb555OutputBlitType() = default;

CSaturate16BlitType::~CSaturate16BlitType() = default;

CAddSaturate16BlitType::CAddSaturate16BlitType() { RegisterRoutines(kAddSaturate); }

CAddSaturate16BlitType::~CAddSaturate16BlitType() = default;

CSubtractSaturate16BlitType::CSubtractSaturate16BlitType() { RegisterRoutines(kSubtractSaturate); }

CSubtractSaturate16BlitType::~CSubtractSaturate16BlitType() = default;

CRgb555OutputBlitType& GetRgb555OutputBlitType()
{
    // Built on the first call, which is when its routines are registered; later calls return the
    // same object.
    static CRgb555OutputBlitType s_Type;
    return s_Type;
}

CAddSaturate16BlitType& GetAddSaturate16BlitType()
{
    // An amount set through this reference stays for later draws until it is set again.
    static CAddSaturate16BlitType s_Type;
    return s_Type;
}

CSubtractSaturate16BlitType& GetSubtractSaturate16BlitType()
{
    // A separate object from the brighten type, so the two amounts don't affect each other.
    static CSubtractSaturate16BlitType s_Type;
    return s_Type;
}
