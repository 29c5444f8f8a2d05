#pragma once

#include <cstdint>

class CColor;
class CFrameInterface;

// One-pixel lines with smooth edges: every whole step along the major axis blends the
// colour into the two pixels the ideal line passes between across the minor axis,
// with weights 255 - f and f, f the top 8 bits of the minor coordinate's fraction.
// Coordinates are 16.16 fixed point; raw 8-, 16- and 24-bit frames are drawn, every
// other frame is left as it is.

// End points in the frame's hot-spot coordinates. A non-finite end point draws
// nothing; end points far outside the frame are first held to +-2^14 pixels, so
// nothing overflows.
void DrawAntialiasedLine(CFrameInterface& frame, float x1, float y1, float x2, float y2, const CColor& color);

// The drawers of one depth, for end points already clipped to the frame (pixel
// coordinates, 16.16); the colour is the depth's pixel: a palette index (end points
// cut to whole pixels), an RGB565 word, a 24-bit pixel with blue in the low byte.
void DrawAntialiasedLine8(CFrameInterface& frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
void DrawAntialiasedLine16(CFrameInterface& frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
void DrawAntialiasedLine24(CFrameInterface& frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
