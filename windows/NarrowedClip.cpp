/*
 * Moves a rectangle into the target coordinates of a window proxy, intersects it with the proxy's
 * clip and installs the result until the destructor restores the saved one. Nested instances must
 * therefore end in reverse order.
 */
#include "windows/NarrowedClip.h"

#include "graphics/frames/ProxyFrame.h"
#include "windows/IntPoint.h"

#include <algorithm>

CNarrowedClip::CNarrowedClip(CFrameInterface* frame, const CIntRect& rect)
    : m_pProxy(dynamic_cast<COffsetClippedProxyFrame*>(frame))
{
    if (!m_pProxy)
        return;
    m_Saved = m_pProxy->GetTargetClipRect();
    // 64 bits keep the subtraction from overflowing before it saturates: left 10 at offset -30
    // becomes 40.
    const int64_t dx = m_pProxy->GetOffsetX();
    const int64_t dy = m_pProxy->GetOffsetY();
    // The proxy draws a point p at p - offset in its target.
    CIntRect clip{SaturateToInt32(rect.left - dx), SaturateToInt32(rect.top - dy), SaturateToInt32(rect.right - dx),
                  SaturateToInt32(rect.bottom - dy)};
    clip.left = std::max(clip.left, m_Saved.left);
    clip.top = std::max(clip.top, m_Saved.top);
    clip.right = std::min(clip.right, m_Saved.right);
    clip.bottom = std::min(clip.bottom, m_Saved.bottom);
    // A rectangle that misses the clip would come out inverted, so it collapses to zero width.
    if (clip.right < clip.left)
        clip.right = clip.left;
    if (clip.bottom < clip.top)
        clip.bottom = clip.top;
    m_Empty = clip.IsEmpty();
    m_pProxy->SetTargetClipRect(clip);
}

CNarrowedClip::~CNarrowedClip()
{
    if (m_pProxy)
        m_pProxy->SetTargetClipRect(m_Saved);
}
