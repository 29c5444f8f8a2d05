#include "windows/WindowPainter.h"

#include "windows/FramedWindow.h"

CWindowPainter::~CWindowPainter() = default;

bool CWindowPainter::OnMessage(CMessage&) { return false; }

CFont* CFramePainter::GetTitleFont() { return m_pWindow ? m_pWindow->GetFont() : nullptr; }
