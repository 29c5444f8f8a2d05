#include "graphics/frames/DisplayDepth.h"

namespace {

uint32_t g_DisplayDepth = 8;

} // namespace

void SetDisplayDepth(uint32_t bits) { g_DisplayDepth = bits; }

uint32_t GetDisplayDepth() { return g_DisplayDepth; }
