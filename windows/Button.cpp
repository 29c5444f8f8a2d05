#include "windows/Button.h"

#include "windows/SkinTheme.h"
#include "windows/WindowPainter.h"

CJButton::CJButton(CJWindow* parent, const char* caption) : CJWindow(parent, caption) { InitButton(); }

CJButton::CJButton(CJWindow* parent, const CStr& caption) : CJWindow(parent, caption) { InitButton(); }

CJButton::~CJButton()
{
    delete m_pPainter;
    m_pPainter = nullptr;
}

void CJButton::InitButton()
{
    SetToolTipWithChildren(true);
    // Before the painter: the alpha painter takes the outline off again.
    SetPermanentOutline(true);
    if (CSkinTheme* theme = GetTheme())
        m_pPainter = theme->CreateButtonPainter(this);
    FitToCaption();
    SetTabStop(true);
    SetKeepsShortcut(true);
}

bool CJButton::OnMessage(CMessage& message) { return m_pPainter && m_pPainter->OnMessage(message); }

void CJButton::FitToCaption()
{
    if (m_pPainter)
        m_pPainter->Measure();
}

void CJButton::Draw(CFrameInterface* frame)
{
    if (m_pPainter)
        m_pPainter->Draw(frame);
    m_ShowPressedOnce = false;
    CJWindow::Draw(frame);
}
