// The anti-aliased line of CFrame, drawn by the line drawers of the blitters.
#include "graphics/frames/Frame.h"

#include "blit/AntialiasedLine.h"

void CFrame::DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor& color)
{
    if (m_pPixels)
        ::DrawAntialiasedLine(*this, x0, y0, x1, y1, color);
}
