/*
 * Remembers the proxy's clip on construction, widens it on request and restores it on destruction,
 * so the object must not outlive the frame. Both widening calls end in KeepInsideTarget, which
 * relies on them having checked for a proxy.
 */
#include "windows/WidenedClip.h"

#include "graphics/frames/ProxyFrame.h"
#include "windows/JWindow.h"

CWidenedClip::CWidenedClip(CFrameInterface* frame) : m_pProxy(dynamic_cast<COffsetClippedProxyFrame*>(frame))
{
    if (m_pProxy)
        m_Saved = m_pProxy->GetTargetClipRect();
}

CWidenedClip::~CWidenedClip()
{
    if (m_pProxy)
        m_pProxy->SetTargetClipRect(m_Saved);
}

void CWidenedClip::ToParentArea(const CJWindow* window)
{
    const CJWindow* parent = window ? window->GetParent() : nullptr;
    if (!m_pProxy || !parent)
        return;
    // With the window at left 30 in an unscrolled parent 200 wide, the clip runs from -30 to 170.
    const int64_t left = int64_t(parent->GetScrollX()) - window->GetRect().left;
    const int64_t top = int64_t(parent->GetScrollY()) - window->GetRect().top;
    m_pProxy->SetClipRect(CIntRect{SaturateToInt32(left), SaturateToInt32(top),
                                   SaturateToInt32(left + parent->GetWidth()),
                                   SaturateToInt32(top + parent->GetHeight())});
    // Read back from the proxy as a target rectangle, the form that is compared with the target's
    // bounds.
    KeepInsideTarget(m_pProxy->GetTargetClipRect());
}

void CWidenedClip::ExtendUpward(int32_t pixels)
{
    if (!m_pProxy)
        return;
    CIntRect clip = m_pProxy->GetTargetClipRect();
    clip.top = SaturateToInt32(int64_t(clip.top) - pixels);
    KeepInsideTarget(clip);
}

void CWidenedClip::KeepInsideTarget(CIntRect clip)
{
    CIntRect bounds;
    if (CFrameInterface* target = m_pProxy->GetTarget())
        target->GetBounds(bounds);
    // Without an overlap the clip is reset to a default rectangle.
    if (!IntersectRects(bounds, clip))
        clip = CIntRect();
    m_pProxy->SetTargetClipRect(clip);
}
