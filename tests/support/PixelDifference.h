#pragma once

// Where two drawings of the same 16-bit size differ: what one thing added to a picture,
// found from the pixels whatever the art (a caption's text, a title plate, a text
// drawn into its box).

#include "graphics/frames/IntRect.h"

#include <cstdint>

class CFrame;

// Whether two 5-6-5 pixels differ by more than the faint edge of a resampled picture
// does (a sixteenth of the range in some channel).
bool ZmPixelsDiffer(uint16_t a, uint16_t b);

// The bounding box of the pixels that differ between the two raw 16-bit frames, in
// their coordinates less (dx, dy); empty when none does.
CIntRect ZmDifferingPixels(const CFrame& a, const CFrame& b, int32_t dx = 0, int32_t dy = 0);

// Whether the inner rectangle lies wholly inside the outer one.
bool ZmContains(const CIntRect& outer, const CIntRect& inner);
