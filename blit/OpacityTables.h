#pragma once

#include <array>
#include <cstdint>

// What an opacity level (0..255, from a blit type's opacity) does to the pixels drawn
// with it.

// The effective alpha of a pixel alpha at a level: the level's share of the alpha,
// rounded, so level 255 is the identity and the entry for alpha 255 is the level.
constexpr uint32_t OpacityAlpha(uint32_t level, uint32_t alpha) { return (alpha * level + 127) / 255; }

// How many planes the five-plane drawers move every plane towards transparency: the
// alpha band the level itself falls in (plane 0 holds alpha 230-255, planes 1 to 4 the
// bands 179-229, 128-178, 77-127 and 26-76), so an opaque pixel drawn at the level
// lands in the plane of its effective alpha; below 26 nothing is drawn (shift 5).
constexpr int32_t PlaneShiftForLevel(uint32_t level)
{
    return level >= 230 ? 0 : level >= 179 ? 1 : level >= 128 ? 2 : level >= 77 ? 3 : level >= 26 ? 4 : 5;
}

using CAlphaMap = std::array<uint32_t, 256>;

// One alpha map per level, indexed by a pixel's alpha.
extern const std::array<CAlphaMap, 256> g_OpacityAlphaMaps;
// The map of the level being drawn: a drawer with an opacity other than exactly 1.0
// points it at its type's map before its first span call. Level 255's map otherwise.
extern const uint32_t* g_CurrentAlphaMap;
extern const std::array<int32_t, 256> g_PlaneShiftByLevel;
