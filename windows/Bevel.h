#pragma once

#include <cstdint>

class CColor;
class CFont;
class CFrameInterface;
struct CIntRect;

// Bevel styles.
constexpr int32_t kBevelSunken = 0;
constexpr int32_t kBevelRaised = 1;
constexpr int32_t kBevelDarkFrame = 2;
constexpr int32_t kBevelBlackSides = 3; // black lines on the sides asked for
constexpr int32_t kBevelNone = 5;

// Sides of a bevel (style 3 only).
constexpr uint32_t kBevelLeft = 1;
constexpr uint32_t kBevelTop = 2;
constexpr uint32_t kBevelRight = 4;
constexpr uint32_t kBevelBottom = 8;
constexpr uint32_t kBevelAllSides = 15;

// A border inside the rect, one ring per pixel from the outside in: the top row and
// left column in the style's top-left look, the right column and bottom row in its
// bottom-right look (translucent colours, or on an 8-bit display the lightness remaps
// of the window toolkit). Styles 0 to 2 are as thick as the font's layout unit and
// draw all four sides; style 3 draws one pixel on the given sides, styles 4 and above
// one pixel on the right side; style 5 nothing. Stronger looks are darker and
// lighter. The two colours are not used.
void DrawBevel(CFont* font, CFrameInterface* frame, const CIntRect& rect, const CColor& first,
               const CColor& second, int32_t style, uint32_t sides, bool stronger);
