/*
 * Paints a border of one-pixel rings inside a rectangle. DrawBevel derives the thickness and sides
 * from the style, LooksOf picks one look for the top and left and another for the bottom and
 * right, and Paint lays each strip down by remapping or filling.
 */
#include "windows/Bevel.h"

#include "graphics/frames/Color.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/FrameInterface.h"
#include "graphics/frames/IntRect.h"
#include "graphics/text/Font.h"
#include "windows/JWindow.h"

namespace {

// A look is one of the toolkit's bevel colours, or opaque black (whose 8-bit remap is
// the darker one's).
struct CBevelLook
{
    EBevelColor m_Color;
    bool m_OpaqueBlack;
};

struct CBevelLooks
{
    CBevelLook m_TopLeft;
    CBevelLook m_BottomRight;
};

CBevelLooks LooksOf(int32_t style, bool stronger)
{
    const CBevelLook light{stronger ? kBevelLighter : kBevelLight, false};
    const CBevelLook dark{stronger ? kBevelDarker : kBevelDark, false};
    switch (style) {
    case kBevelSunken:
        return {dark, light};
    case kBevelRaised:
        return {light, dark};
    case kBevelDarkFrame:
        return {dark, dark};
    // Black sides and the styles without a case of their own land here, where the stronger flag
    // has no effect.
    default:
        return {{kBevelDarker, true}, {kBevelDarker, true}};
    }
}

void Paint(CFrameInterface* frame, const CIntRect& rect, const CBevelLook& look)
{
    // Without a remap table, an 8-bit display gets the plain fill as well.
    if (GetDisplayDepth() == 8)
        if (const CColorTable* table = GetBevelRemapTable(look.m_Color)) {
            frame->ApplyColorTable(rect, *table);
            return;
        }
    static const CColor kOpaqueBlack(0, 0, 0, 255);
    frame->FillRect(rect, look.m_OpaqueBlack ? kOpaqueBlack : GetBevelColor(look.m_Color));
}

} // namespace

void DrawBevel(CFont* font, CFrameInterface* frame, const CIntRect& rect, const CColor&, const CColor&,
               int32_t style, uint32_t sides, bool stronger)
{
    if (style == kBevelNone || !frame)
        return;
    int32_t thickness = 1;
    if (style == kBevelSunken || style == kBevelRaised || style == kBevelDarkFrame) {
        // An ascent of 14 gives 2 rings. An ascent below 5, or no font, gives 0 and nothing is
        // drawn.
        thickness = font ? font->GetAscent() / 5 : 0;
        sides = kBevelAllSides;
    } else if (style != kBevelBlackSides) {
        sides = kBevelRight;
    }
    const CBevelLooks looks = LooksOf(style, stronger);
    CIntRect r = rect;
    // Thick bevels stop once the rect is used up: a 3 by 3 rect takes two rings, whatever the
    // thickness.
    for (int32_t ring = 0; ring < thickness && !r.IsEmpty(); ++ring) {
        if (sides & kBevelTop)
            Paint(frame, {r.left, r.top, r.right, r.top + 1}, looks.m_TopLeft);
        if (sides & kBevelLeft)
            Paint(frame, {r.left, r.top, r.left + 1, r.bottom}, looks.m_TopLeft);
        // The first and last rows are left to the top and bottom strips. Drawn alone in a rect 6
        // high, this line covers only the 4 middle rows.
        if (sides & kBevelRight)
            Paint(frame, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, looks.m_BottomRight);
        if (sides & kBevelBottom)
            Paint(frame, {r.left + 1, r.bottom - 1, r.right, r.bottom}, looks.m_BottomRight);
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
}
