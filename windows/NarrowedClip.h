#pragma once

#include "graphics/frames/IntRect.h"

class CFrameInterface;
class COffsetClippedProxyFrame;

// The clip of the window proxy narrowed to a rectangle (in the proxy's coordinates)
// for one drawing, and put back when this goes. The clip only ever shrinks. Frames
// other than the window proxy are left alone.
class CNarrowedClip
{
public:
    CNarrowedClip(CFrameInterface* frame, const CIntRect& rect);
    ~CNarrowedClip();
    CNarrowedClip(const CNarrowedClip&) = delete;
    CNarrowedClip& operator=(const CNarrowedClip&) = delete;

    // Whether anything can be drawn inside the narrowed clip.
    bool IsEmpty() const { return m_Empty; }

private:
    COffsetClippedProxyFrame* m_pProxy;
    CIntRect m_Saved;
    bool m_Empty = false;
};
