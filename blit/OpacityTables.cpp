/*
 * Computes the opacity tables at compile time, so drawers look up effective alphas and plane
 * shifts without dividing.
 */
#include "blit/OpacityTables.h"

constexpr std::array<CAlphaMap, 256> g_OpacityAlphaMaps = [] {
    std::array<CAlphaMap, 256> maps{};
    for (uint32_t level = 0; level < 256; ++level)
        for (uint32_t alpha = 0; alpha < 256; ++alpha)
            maps[level][alpha] = OpacityAlpha(level, alpha);
    return maps;
}();

// Constant initialization sets this before any static constructor runs, so early drawing finds the
// identity map.
constinit const uint32_t* g_CurrentAlphaMap = g_OpacityAlphaMaps[255].data();

constexpr std::array<int32_t, 256> g_PlaneShiftByLevel = [] {
    std::array<int32_t, 256> shifts{};
    for (uint32_t level = 0; level < 256; ++level)
        shifts[level] = PlaneShiftForLevel(level);
    return shifts;
}();
