#pragma once

#include "graphics/frames/IntRect.h"

#include <cstdint>

class CBlitType;
class CFrame;
class CFrameInterface;

// A distance authored for the 1024 x 768 menu at the menu's scale, rounded to the
// nearest pixel.
int32_t ScaleMenuDistance(int32_t distance, float scale);

// A picture drawn at the menu's scale (skin pictures, the pointer): the frame itself at
// scale 1, else a stretched copy whose size and hot spot are scaled alike (a copy
// larger than four menus a side is not made: the frame is drawn as it is). The copy
// comes from the cache of stretched copies without being held, so it is fetched for
// each drawing and drawn at once.
class CScaledPicture
{
public:
    CScaledPicture() = default;
    CScaledPicture(CFrame* source, float scale);

    bool IsSet() const { return m_pSource != nullptr; }
    // Relative to the hot spot, as drawn; empty when unset.
    const CIntRect& GetBounds() const { return m_Bounds; }
    // What is drawn: the frame itself, or its copy of the bounds' size (whose top-left
    // pixel lies at the bounds' left and top). Valid until the next copy is asked for.
    CFrame* GetDrawn() const;
    // The hot spot at (x, y).
    void DrawAt(CFrameInterface* frame, int32_t x, int32_t y, CBlitType* blitType) const;

private:
    CFrame* m_pSource = nullptr;
    CIntRect m_Bounds;
    bool m_Scaled = false;
};
