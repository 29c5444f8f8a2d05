/*
 * Framed windows in three layers: the plain one draws its frame through a painter from the theme
 * and moves under a left-button drag, the dialog holds a client window and turns keys into focus
 * moves and button presses, and the picture window paints a picture beneath the frame. Edit
 * commands pass to the first child. Presses, keys and drawing can reach handlers that close the
 * window, so such calls sit in a dispatch scope and IsWindowGone is asked before members are used
 * again.
 */
#include "windows/FramedWindow.h"

#include "blit/NormalBlitType.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/FrameInterface.h"
#include "graphics/frames/RetainedDrawing.h"
#include "graphics/text/Font.h"
#include "runtime/os/LocalisableString.h"
#include "windows/ChildWalk.h"
#include "windows/ScreenWindow.h"
#include "windows/SkinTheme.h"
#include "windows/WindowPainter.h"

namespace {

// The texts of the close button and of the dialog's OK button, which nothing shows.
const CLocalisableString g_CloseText("Close", "Tool tip of a window's close button");
const CLocalisableString g_OkText("OK", "Button that accepts a dialog");

} // namespace

// CJFramedWindowBase

bool CJFramedWindowBase::Cut(int32_t flag) { return m_pFirstChild && m_pFirstChild->Cut(flag); }

// The flag passes through unchanged, so asking and performing both reach the first child; without
// a child the answer is false.
bool CJFramedWindowBase::Copy(int32_t flag) { return m_pFirstChild && m_pFirstChild->Copy(flag); }

bool CJFramedWindowBase::Paste(int32_t flag) { return m_pFirstChild && m_pFirstChild->Paste(flag); }

bool CJFramedWindowBase::DeleteSelection(int32_t flag)
{
    return m_pFirstChild && m_pFirstChild->DeleteSelection(flag);
}

bool CJFramedWindowBase::ShowToolTip(CIntPoint)
{
    if (CScreenWindow* screen = GetScreenWindow())
        screen->HideToolTip();
    return true;
}

// CJFramedWindow

CJFramedWindow::CJFramedWindow(CJWindow* parent, const char* caption) : CJFramedWindowBase(parent, caption)
{
    // The painter belongs to this window, which deletes it. Without a theme it stays null: no
    // frame is drawn and the title uses the window's font.
    if (CSkinTheme* theme = GetTheme())
        m_pFramePainter = theme->CreateFramePainter(this);
    if (m_Caption.IsNotEmpty() && m_pFont) {
        const int32_t width = int32_t(m_pFont->GetTextWidth(m_Caption)) + 3;
        if (GetWidth() < width)
            SetWidth(width);
        if (GetHeight() < m_pFont->GetAscent())
            SetHeight(m_pFont->GetAscent());
    }
    SetBevelUnits(2);
    // Taken after the caption has enlarged the window, so the starting size becomes the minimum,
    // with 10 as the floor: 40 by 6 gives a minimum of 40 by 10.
    m_MinimumWidth = GetWidth() >= 10 ? GetWidth() : 10;
    m_MinimumHeight = GetHeight() >= 10 ? GetHeight() : 10;
}

CJFramedWindow::~CJFramedWindow()
{
    delete m_pFramePainter;
    m_pFramePainter = nullptr;
    if (CScreenWindow* screen = GetScreenWindow())
        screen->HideToolTip();
}

void CJFramedWindow::Draw(CFrameInterface* frame)
{
    if (m_FrameDrawn) {
        CWindowDispatchScope scope;
        DrawFrame(frame);
        if (IsWindowGone(this))
            return;
    }
    CJWindow::Draw(frame);
}

void CJFramedWindow::DrawFrame(CFrameInterface* frame)
{
    if (m_pFramePainter)
        m_pFramePainter->Draw(frame);
}

CFont* CJFramedWindow::GetTitleFont() { return m_pFramePainter ? m_pFramePainter->GetTitleFont() : m_pFont; }

int32_t CJFramedWindow::GetClientTop() const
{
    if (m_Caption.IsEmpty())
        return 0;
    const int32_t ascent = m_pFont ? m_pFont->GetAscent() : 0;
    // The division comes first and drops its remainder: an ascent of 12 gives 12 + 4 * 2 + 2 = 22.
    return ascent + 4 * (ascent / 5) + 2;
}

bool CJFramedWindow::ClaimMouseDown(int32_t button, CIntPoint point, bool& claimed)
{
    CWindowDispatchScope scope;
    if (CJWindow::ClaimMouseDown(button, point, claimed))
        return true;
    if (IsWindowGone(this) || !Contains(m_ScreenRect, point))
        return false;
    // A press inside the rectangle ends with true even when the window's own MouseDown refuses it;
    // claimed is set only when that accepts.
    if (CJWindow::MouseDown(button, point))
        claimed = true;
    return true;
}

bool CJFramedWindow::MouseDown(int32_t button, CIntPoint point)
{
    CWindowDispatchScope scope;
    if (CJWindow::MouseDown(button, point))
        return true;
    return !IsWindowGone(this) && Contains(m_ScreenRect, point);
}

bool CJFramedWindow::MouseUp(int32_t button, CIntPoint point) { return CJWindow::MouseUp(button, point); }

bool CJFramedWindow::Drag(CIntPoint, CIntPoint delta, uint32_t mask, CSequence*&)
{
    if (!(mask & 1) || !m_Movable)
        return false;
    // Summed in 64 bits and saturated, so an extreme drag stops at the end of the range instead of
    // wrapping to the other side.
    SetPosition(SaturateToInt32(int64_t(m_Rect.left) + delta.x), SaturateToInt32(int64_t(m_Rect.top) + delta.y));
    return true;
}

// CJDialogWindow

CJDialogWindow::CJDialogWindow(CJWindow* parent, const char* caption) : CJFramedWindow(parent, caption)
{
    m_Movable = false;
}

CJDialogWindow::~CJDialogWindow()
{
    CJWindow* client = m_pClient;
    m_pClient = nullptr;
    if (!client)
        return;
    // With a parent the client outlives the dialog and returns there at its remembered rectangle,
    // visible again; without one it is deleted here.
    if (m_pParent) {
        m_pParent->AddChildInFront(client, kPlaceNone, nullptr, 0, 0, 0);
        client->SetRect(m_ClientRect);
        client->Show(true, false);
    } else {
        delete client;
    }
}

bool CJDialogWindow::KeyPressed(uint32_t key)
{
    CWindowDispatchScope scope;
    if (CJWindow::KeyPressed(key))
        return true;
    if (IsWindowGone(this))
        return false;
    switch (key) {
    // The focus moves, yet the arrow keys are still reported as unhandled.
    case kKeyUp:
    case kKeyLeft:
        FocusPreviousChild();
        return false;
    case kKeyDown:
    case kKeyRight:
        FocusNextChild();
        return false;
    case kKeyEnter:
        if (!m_pFirstChild)
            return false;
        // The first child has the first chance at Enter; only when it declines does the default
        // button get pressed. Press may close the dialog, so that is checked before
        // m_pDefaultButton is read.
        if (m_pFirstChild->Press())
            return true;
        if (IsWindowGone(this))
            return true;
        [[fallthrough]];
    case kKeyDefaultAction:
        if (!m_pDefaultButton)
            return false;
        m_pDefaultButton->Press();
        return true;
    case kKeyEscape:
        if (!m_pCancelButton)
            return false;
        m_pCancelButton->Press();
        return true;
    default:
        return false;
    }
}

void CJDialogWindow::CloseClient(intptr_t argument)
{
    CJWindow* client = m_pClient;
    if (!client)
        return;
    // The client's own closing may already have detached it. It is deleted only if m_pClient still
    // names it, and the member is cleared first so that the destructor finds nothing to hand back.
    client->CloseClient(argument);
    if (m_pClient == client) {
        m_pClient = nullptr;
        delete client;
    }
}

// CJPictureWindow

CJPictureWindow::CJPictureWindow(CJWindow* parent, CFrameInterface* picture, int32_t x, int32_t y)
    : CJDialogWindow(parent, "CJPictureWindow")
{
    SetPicture(picture, x, y);
    if (picture)
        SetSize(picture->GetWidth(), picture->GetHeight());
    SetBevelUnits(2);
}

CJPictureWindow::~CJPictureWindow() = default;

void CJPictureWindow::SetPicture(CFrameInterface* picture, int32_t x, int32_t y)
{
    m_pPicture = picture;
    m_PictureX = x;
    m_PictureY = y;
}

void CJPictureWindow::Draw(CFrameInterface* frame)
{
    if (m_pPicture) {
        // Only a plain frame's pixels are named by the key.
        const CFrame* still = dynamic_cast<const CFrame*>(m_pPicture);
        // Other kinds of frame get no retained drawing, as the key could not tell when their
        // pixels change.
        CRetainedDraw retained(frame, still ? GetRetainedDrawing(kRetainedPicture) : nullptr);
        AddLookToKey(retained.Key());
        AddPictureToKey(retained.Key(), still);
        retained.Key() << m_PictureX << m_PictureY;
        if (!retained.Replay())
            frame->DrawFrameAt(m_pPicture, m_PictureX, m_PictureY, &GetNormalBlitType());
    }
    // Comes after the block, so the picture's retained drawing has ended before the frame and the
    // base drawing go over it.
    CJFramedWindow::Draw(frame);
}
