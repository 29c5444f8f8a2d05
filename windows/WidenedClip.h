#pragma once

#include "graphics/frames/IntRect.h"

class CFrameInterface;
class CJWindow;
class COffsetClippedProxyFrame;

// The clip of the window proxy, widened for one drawing and put back when this goes,
// so that a skin may paint beyond its window. A widened clip never reaches outside the
// target frame. Frames other than the window proxy clip themselves and are left alone.
class CWidenedClip
{
public:
    explicit CWidenedClip(CFrameInterface* frame);
    ~CWidenedClip();
    CWidenedClip(const CWidenedClip&) = delete;
    CWidenedClip& operator=(const CWidenedClip&) = delete;

    // The parent's whole area, in the window's local coordinates; nothing without a
    // parent.
    void ToParentArea(const CJWindow* window);
    void ExtendUpward(int32_t pixels);

private:
    void KeepInsideTarget(CIntRect clip);

    COffsetClippedProxyFrame* m_pProxy;
    CIntRect m_Saved;
};
