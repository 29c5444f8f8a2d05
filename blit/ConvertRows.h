#pragma once

#include <cstdint>

// Whole-row conversions of the raw drawers that the host copy runs every frame,
// written for speed; each gives exactly its per-pixel function for every pixel.

// RGB565 pixels to 32-bit pixels: Expand565 with alpha 255.
void Expand565RowTo32(uint8_t* destination, const uint8_t* source, uint32_t count);
// 24-bit pixels to 32-bit pixels: the three bytes with alpha 255.
void Opaque24RowTo32(uint8_t* destination, const uint8_t* source, uint32_t count);
