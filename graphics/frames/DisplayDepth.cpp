#include "graphics/frames/DisplayDepth.h"

namespace {

// 0 until it is set.
uint32_t g_DisplayDepth = 0;

} // namespace

void SetDisplayDepth(uint32_t bits) { g_DisplayDepth = bits; }

uint32_t GetDisplayDepth() { return g_DisplayDepth != 0 ? g_DisplayDepth : 8; }
