#include "windows/ScaledPicture.h"

#include "graphics/frames/Frame.h"
#include "graphics/frames/ScaledFrame.h"
#include "graphics/images/RunLengthEncoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The largest copy made, as large as form pictures may be: four 1024 x 768 menus a
// side at the scale. A larger picture is drawn at its own size.
constexpr double kLargestWidth = 4.0 * 1024.0;
constexpr double kLargestHeight = 4.0 * 768.0;

} // namespace

int32_t ScaleMenuDistance(int32_t distance, float scale)
{
    if (scale == 1.0f)
        return distance;
    const double scaled = std::nearbyint(double(distance) * double(scale));
    if (std::isnan(scaled))
        return 0;
    return int32_t(std::clamp(scaled, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

CScaledPicture::CScaledPicture(CFrame* source, float scale) : m_pSource(source)
{
    if (!source)
        return;
    source->GetBounds(m_Bounds);
    if (scale == 1.0f)
        return;
    // The edges scale as positions, so pictures that meet at a corner still meet.
    const CIntRect own = m_Bounds;
    m_Bounds = {ScaleMenuDistance(own.left, scale), ScaleMenuDistance(own.top, scale),
                ScaleMenuDistance(own.right, scale), ScaleMenuDistance(own.bottom, scale)};
    if (m_Bounds.right <= m_Bounds.left)
        m_Bounds.right = m_Bounds.left + 1;
    if (m_Bounds.bottom <= m_Bounds.top)
        m_Bounds.bottom = m_Bounds.top + 1;
    const bool withinBound = double(m_Bounds.GetWidth()) <= kLargestWidth * double(scale) &&
                             double(m_Bounds.GetHeight()) <= kLargestHeight * double(scale);
    m_Scaled = withinBound && (m_Bounds.GetWidth() != own.GetWidth() || m_Bounds.GetHeight() != own.GetHeight() ||
                               m_Bounds.left != own.left || m_Bounds.top != own.top);
    if (!m_Scaled)
        m_Bounds = own;
}

CFrame* CScaledPicture::GetDrawn() const
{
    if (!m_Scaled)
        return m_pSource;
    // A skin's corner masks are re-textured in place, pixel by pixel, so copies keep
    // every pixel of their own (no fill runs).
    const CRleFillThresholdScope literalsOnly(kRleNoFillsThreshold);
    return GetScaledFrame(m_pSource, m_Bounds.GetWidth(), m_Bounds.GetHeight());
}

void CScaledPicture::DrawAt(CFrameInterface* frame, int32_t x, int32_t y, CBlitType* blitType) const
{
    CFrame* drawn = GetDrawn();
    if (!frame || !drawn)
        return;
    frame->DrawFrameAt(drawn, x + m_Bounds.left - drawn->GetOriginX(), y + m_Bounds.top - drawn->GetOriginY(),
                       blitType);
}
