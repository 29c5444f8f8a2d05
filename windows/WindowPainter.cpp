/*
 * Holds the painters' shared behaviour: messages go unhandled by default, and a frame's title uses
 * its window's font, or null without a window.
 */
#include "windows/WindowPainter.h"

#include "windows/Button.h"
#include "windows/FramedWindow.h"

CWindowPainter::~CWindowPainter() = default;

bool CWindowPainter::OnMessage(CMessage&) { return false; }

CFont* CFramePainter::GetTitleFont() { return m_pWindow ? m_pWindow->GetFont() : nullptr; }

// With a width of 100, a bevel of 2 and an offset of 1, the anchor is 4, 51 or 98 for left,
// centred or right.
void CButtonPainter::DrawAlignedCaption(CFrameInterface* frame, int32_t offset, int32_t y)
{
    CJButton& button = *m_pButton;
    const int32_t bevel = button.GetBevelThickness();
    const int32_t width = button.GetContentWidth();
    const int32_t alignment = button.GetAlignment();
    if (alignment == 0)
        button.DrawCaption(frame, bevel + offset + 1, y, 0);
    else if (alignment == 1)
        button.DrawCaption(frame, width / 2 + offset, y, 1);
    else if (alignment == 2)
        button.DrawCaption(frame, width - bevel - 1 + offset, y, 2);
}
