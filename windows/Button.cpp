/*
 * Turns pointer, key and shortcut input into clicks, and keeps the state the painter draws from. A
 * left press sets m_Pressed, MouseMove tracks m_PointerInside, and a release inside calls
 * Activate, as do Space, shortcuts and held repeats. Activate plays the sound and calls Click,
 * which runs the command or notifies the parent. Callbacks may destroy the button, so handlers
 * open a CWindowDispatchScope and ask IsWindowGone before touching members again. Radio groups are
 * rings linked through m_pNextInGroup.
 */
#include "windows/Button.h"

#include "graphics/frames/Frame.h"
#include "graphics/frames/RetainedDrawing.h"
#include "runtime/messages/Callback.h"
#include "windows/ChildWalk.h"
#include "windows/SkinTheme.h"
#include "windows/Sounds.h"
#include "windows/WindowPainter.h"

namespace {

constexpr uint32_t kKeySpace = 32;
// A move further than this (squared, in pixels) from the press offers a drag.
constexpr int64_t kDragDistanceSquared = 16;

void Replace(CCallback*& held, CCallback* callback)
{
    // Setting the callback already held must not delete it, or the button would keep a dangling
    // pointer.
    if (held == callback)
        return;
    delete held;
    held = callback;
}

} // namespace

CJButton::CJButton(CJWindow* parent, const char* caption, CJButton* partner) : CJWindow(parent, caption)
{
    m_ToolTipText.Empty();
    Init(partner);
}

CJButton::CJButton(CJWindow* parent, const CStr& caption, CJButton* partner) : CJWindow(parent, caption)
{
    m_ToolTipText.Empty();
    Init(partner);
}

void CJButton::Init(CJButton* partner)
{
    // The flags come before the painter: a textured painter clears the outline.
    SetToolTipWithChildren(true);
    SetPermanentOutline(true);
    // Without a theme there is no painter, so every use of m_pPainter tests for null.
    if (CSkinTheme* theme = GetTheme())
        m_pPainter = theme->CreateButtonPainter(this);
    // Needs the painter created above. As this runs inside the constructor, a derived class's
    // override of FitToCaption is not called here.
    FitToCaption();
    // Joining takes the partner's tab stop away. SetChecked with a nonzero value gives a tab stop
    // to the checked member.
    if (!partner)
        SetTabStop(true);
    else
        partner->SetTabStop(false);
    SetKeepsShortcut(true);
    if (partner && partner != this) {
        // The new button goes in right after its partner. A alone plus B gives A, B, A; adding C
        // with partner A gives A, C, B, A.
        m_pNextInGroup = partner->m_pNextInGroup ? partner->m_pNextInGroup : partner;
        partner->m_pNextInGroup = this;
    }
}

CJButton::~CJButton()
{
    // Unlinks the button first, so that no other member keeps a pointer to it.
    LeaveGroup();
    delete m_pCommand;
    delete m_pPressCallback;
    delete m_pRightClickCallback;
    delete m_pHoverCallback;
    delete m_pLeaveCallback;
    m_pCommand = m_pPressCallback = m_pRightClickCallback = m_pHoverCallback = m_pLeaveCallback = nullptr;
    delete m_pPainter;
    m_pPainter = nullptr;
}

void CJButton::LeaveGroup()
{
    CJButton* previous = GetPreviousInGroup();
    if (!previous)
        return;
    // The last member left behind is alone again, outside any group.
    previous->m_pNextInGroup = m_pNextInGroup == previous ? nullptr : m_pNextInGroup;
    m_pNextInGroup = nullptr;
}

CJButton* CJButton::GetPreviousInGroup() const
{
    if (!m_pNextInGroup)
        return nullptr;
    CJButton* member = m_pNextInGroup;
    // The ring is linked one way only, so the member before this one is found by walking round.
    // The loop ends only if the ring is closed.
    while (member->m_pNextInGroup != this)
        member = member->m_pNextInGroup;
    return member;
}

// Callbacks and options.

void CJButton::SetCommand(CCallback* callback) { Replace(m_pCommand, callback); }
void CJButton::SetHoverCallback(CCallback* callback) { Replace(m_pHoverCallback, callback); }
void CJButton::SetLeaveCallback(CCallback* callback) { Replace(m_pLeaveCallback, callback); }
void CJButton::SetPressCallback(CCallback* callback) { Replace(m_pPressCallback, callback); }
void CJButton::SetRightClickCallback(CCallback* callback) { Replace(m_pRightClickCallback, callback); }

void CJButton::SetToolTipText(const char* text, int32_t shortcutIndex)
{
    m_ToolTipText = text;
    m_ToolTipShortcutIndex = shortcutIndex;
}

bool CJButton::RunCallback(CCallback* callback)
{
    CWindowDispatchScope scope;
    // The callback may destroy this button. After a false result the caller must not touch any
    // member.
    callback->Invoke();
    return !IsWindowGone(this);
}

// State.

bool CJButton::OnMessage(CMessage& message) { return m_pPainter && m_pPainter->OnMessage(message); }

void CJButton::FitToCaption()
{
    if (m_pPainter)
        m_pPainter->Measure();
}

void CJButton::SetChecked(int32_t checked)
{
    m_Checked = checked;
    if (!m_pNextInGroup)
        return;
    if (checked == 0) {
        SetTabStop(false);
        return;
    }
    SetTabStop(true);
    // Starts after this button and stops on coming back to it. Each member unchecked here returns
    // from the zero branch above, so the calls do not spread round the ring again.
    for (CJButton* member = m_pNextInGroup; member && member != this; member = member->m_pNextInGroup)
        if (member->IsChecked())
            member->SetChecked(0);
}

bool CJButton::TakeClicked()
{
    // Reading clears the flag, so several clicks between two calls count as one.
    const bool clicked = m_Clicked;
    m_Clicked = false;
    return clicked;
}

void CJButton::Activate()
{
    CWindowDispatchScope scope;
    PlayActionSound();
    // Tested again because Click writes to members, and the button may have gone while the sound
    // was requested.
    if (!IsWindowGone(this))
        Click();
}

void CJButton::Click()
{
    m_Clicked = true;
    // Gives a click from the keyboard a pressed look for one drawing. A hidden button is left out,
    // or the look would appear when it is next shown.
    if (IsShownRecursively())
        m_ShowPressedOnce = true;
    if (m_pCommand)
        RunCallback(m_pCommand);
    else
        NotifyParent(0);
}

void CJButton::PlayActionSound() { RequestSound(kSoundButtonAction); }

bool CJButton::HitTestFrame(CIntPoint local, CFrameInterface* frame)
{
    // The sums are made in 64 bits and then brought back into range, so a large scroll offset
    // cannot wrap round.
    return frame && frame->HitTest(SaturateToInt32(int64_t(local.x) + GetScrollX()),
                                   SaturateToInt32(int64_t(local.y) + GetScrollY()));
}

CIntPoint CJButton::ToLocal(CIntPoint screenPoint) const
{
    return {SaturateToInt32(int64_t(screenPoint.x) - m_ScreenRect.left),
            SaturateToInt32(int64_t(screenPoint.y) - m_ScreenRect.top)};
}

bool CJButton::IsInHitArea(CIntPoint screenPoint)
{
    const CIntPoint local = ToLocal(screenPoint);
    // The right and bottom edges are outside: with a content width of 40, x runs from 0 to 39.
    if (local.x < 0 || local.y < 0 || local.x >= m_ContentWidth || local.y >= m_ContentHeight)
        return false;
    if (m_pPressedPicture && m_pBorderPicture)
        return HitTestFrame(local, m_pPressedPicture);
    return true;
}

// Pointer and keys.

bool CJButton::ClaimMouseDown(int32_t button, CIntPoint point, bool& claimed)
{
    CWindowDispatchScope scope;
    // A destroyed button also answers true, which ends the handling of the event here.
    if (CJWindow::ClaimMouseDown(button, point, claimed) || IsWindowGone(this))
        return true;
    if (!m_pPressCallback)
        return false;
    RunCallback(m_pPressCallback);
    return true;
}

bool CJButton::MouseDown(int32_t button, CIntPoint point)
{
    CWindowDispatchScope scope;
    if (CJWindow::MouseDown(button, point) || IsWindowGone(this))
        return true;
    // The right button needs only its callback and skips the hit area test that a left press has
    // to pass.
    if (button == 1) {
        if (!m_pRightClickCallback)
            return false;
        RunCallback(m_pRightClickCallback);
        return true;
    }
    if (button != 0 || !IsInHitArea(point))
        return false;
    const CIntPoint local = ToLocal(point);
    // Kept with the scroll added, the same way MouseMove measures, so scrolling under a still
    // pointer counts as movement for a drag.
    m_ButtonPressPoint = {SaturateToInt32(int64_t(local.x) + GetScrollX()),
                          SaturateToInt32(int64_t(local.y) + GetScrollY())};
    m_Pressed = true;
    // A release may follow with no move between, and it activates only when this is set.
    m_PointerInside = true;
    if (m_AutoRepeat)
        ArmAutoRepeat(0, 0);
    return true;
}

bool CJButton::MouseRepeat(int32_t, CIntPoint)
{
    Activate();
    return true;
}

bool CJButton::MouseUp(int32_t button, CIntPoint point)
{
    CWindowDispatchScope scope;
    if (CJWindow::MouseUp(button, point) || IsWindowGone(this))
        return true;
    if (button != 0 || !m_Pressed)
        return false;
    // Cleared before Activate, after which the button may no longer exist.
    m_Pressed = false;
    // If the held press has already repeated, the release adds no further activation.
    if (m_PointerInside && !IsAutoRepeatFired())
        Activate();
    return true;
}

bool CJButton::MouseMove(CIntPoint point, CIntPoint delta, CSequence*& cursor)
{
    CWindowDispatchScope scope;
    if (CJWindow::MouseMove(point, delta, cursor) || IsWindowGone(this))
        return true;
    const bool wasInside = m_PointerInside;
    m_PointerInside = Contains(m_VisibleRect, point) && IsInHitArea(point);
    // The pointer is tracked on a disabled button too, but enter and leave are reported only while
    // it is enabled. Enabling it under a resting pointer therefore reports no entry.
    if (IsEnabledWithParent() && wasInside != m_PointerInside) {
        if (m_PointerInside) {
            OnPointerEnter();
            if (IsWindowGone(this) || (m_pHoverCallback && !RunCallback(m_pHoverCallback)))
                return true;
        } else if (m_pLeaveCallback && !RunCallback(m_pLeaveCallback)) {
            return true;
        }
    }
    // A drag starts only from a press of the button.
    if (m_Draggable && m_Pressed && !m_CaptureMask) {
        const CIntPoint local = ToLocal(point);
        const int64_t dx = int64_t(local.x) + GetScrollX() - m_ButtonPressPoint.x;
        const int64_t dy = int64_t(local.y) + GetScrollY() - m_ButtonPressPoint.y;
        // The limit itself is not enough: 4 pixels across gives 16 and no drag, while 4 across and
        // 1 down gives 17 and offers one.
        if (dx * dx + dy * dy > kDragDistanceSquared) {
            m_PressPoint = point;
            if (Drag(point, CIntPoint{}, 1, cursor)) {
                if (IsWindowGone(this))
                    return true;
                // Once the drag is taken, the release must not count as a click, and the capture
                // bit stops further moves from offering another drag.
                m_Pressed = false;
                m_CaptureMask |= 1;
                return true;
            }
        }
    }
    return false;
}

bool CJButton::KeyPressed(uint32_t key)
{
    if (key == kKeySpace) {
        Activate();
        return true;
    }
    // The arrow keys go round the ring, so they wrap at its ends. The neighbour is made active
    // first and then activated like a click, unless activation destroyed it.
    if (m_pNextInGroup && (key == kKeyRight || key == kKeyLeft)) {
        CJButton* member = key == kKeyRight ? m_pNextInGroup : GetPreviousInGroup();
        CWindowDispatchScope scope;
        if (CJWindow* parent = member->GetParent())
            parent->ActivateChild(member);
        if (!IsWindowGone(member))
            member->Activate();
        return true;
    }
    return CJWindow::KeyPressed(key);
}

bool CJButton::Press()
{
    if (!m_Enabled)
        return false;
    Activate();
    return true;
}

void CJButton::UpdateCommandState()
{
    // A command without an enabled test leaves the state set by SetEnabled alone.
    if (m_pCommand && m_pCommand->HasEnabledTest())
        SetEnabled(m_pCommand->IsEnabled());
}

CSequence* CJButton::GetCursor(CIntPoint point)
{
    if (m_FingerCursor && IsEnabledWithParent())
        return GetCursorFrame(kCursorFinger);
    return CJWindow::GetCursor(point);
}

bool CJButton::ShowToolTip(CIntPoint point)
{
    if (IsInHitArea(point) && m_ToolTipText.IsNotEmpty()) {
        SetToolTip(this, m_ToolTipShortcutIndex, m_ToolTipText.GetText(), -1, -1);
        return true;
    }
    return CJWindow::ShowToolTip(point);
}

void CJButton::AddStateToKey(CDrawKey& key)
{
    // Whatever the painter reads from the button has to be in the key. A field left out would let
    // a kept drawing be reused with an outdated look.
    AddLookToKey(key);
    for (const CFrame* picture : {m_pPicture, m_pPressedPicture, m_pBorderPicture, m_pDisabledPicture})
        AddPictureToKey(key, picture);
    key << HasPressedLook() << m_Pressed << m_PointerInside << IsChecked() << m_Dimmed << m_Alignment << m_CentrePicture
        << m_CaptionWithPicture;
}

void CJButton::Draw(CFrameInterface* frame)
{
    if (m_pPainter)
        m_pPainter->Draw(frame);
    // Cleared only after the painter has read it, so the look of a click lasts for exactly one
    // drawing.
    m_ShowPressedOnce = false;
    CJWindow::Draw(frame);
}
