#pragma once

#include <cstdint>

// The process-wide display depth: the bits per pixel of frames made or converted at
// load (8, 16, 24 or 32). 8 while it is not set (or set to 0).
void SetDisplayDepth(uint32_t bits);
uint32_t GetDisplayDepth();
