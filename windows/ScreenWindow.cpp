/*
 * Runs the top of a window tree: it turns stored mouse and keyboard state into window calls and
 * draws the tree through a clipping proxy, with the tool tip on top. Tick keeps a fixed order:
 * pointer move, wheel, pending presses, button changes, typed codes, then CJWindow::Tick. Handlers
 * may destroy this window, which is why the code keeps asking IsWindowGone after calling them. The
 * last button mask is shared between screens, while the auto-repeat slots and the tip belong to
 * one screen.
 */
#include "windows/ScreenWindow.h"

#include "graphics/frames/ProxyFrame.h"
#include "graphics/sequences/Sequence.h"
#include "graphics/text/Font.h"
#include "platform/Clock.h"
#include "runtime/messages/Message.h"
#include "runtime/messages/MessageDispatcher.h"
#include "windows/ChildWalk.h"
#include "windows/KeyboardState.h"
#include "windows/MouseState.h"

namespace {

// The first screen made while none is registered. Its deletion clears this and promotes no other
// screen.
CScreenWindow* g_pRootScreen = nullptr;
// Every live screen window, so a deleted window can be forgotten by each.
CScreenWindow* g_pFirstScreen = nullptr;
// The mask delivered last, from which DeliverButtons finds presses and releases. Being shared, it
// keeps a button held across a change of screen from counting as a new press.
uint32_t g_PreviousButtons = 0;

// "now is later than then" across the 32-bit wrap of the tick count.
bool IsLater(uint32_t now, uint32_t then) { return int32_t(now - then) > 0; }

void TakeCursor(CSequence* cursor)
{
    // Null keeps the current cursor. The same sequence is not set again, so its loop and direction
    // stay as they were.
    CMouseState& mouse = CMouseState::GetInstance();
    if (cursor && cursor != mouse.GetCursorSequence())
        mouse.SetCursorSequence(cursor, true, false);
}

// Fractions are cut off: 1/30 s becomes 33 ms.
uint32_t SecondsToMilliseconds(double seconds) { return uint32_t(seconds * 1000.0); }

} // namespace

CScreenWindow::CScreenWindow(CFrameInterface* target, CFont* font) : CJWindow(nullptr, "~CScreenWindow")
{
    if (!g_pRootScreen)
        g_pRootScreen = this;
    m_pNextScreen = g_pFirstScreen;
    g_pFirstScreen = this;
    m_InputEnabled = true;
    // The destructor puts this flag back, so overlapping screens restore it correctly only when
    // they end in reverse order.
    m_SavedEnginePointer = CMouseState::GetInstance().ActivateEnginePointer();
    if (font)
        g_DefaultWindowFont = font;
    m_Focused = true;
    // Codes typed before this screen existed must not reach it.
    CKeyboardState& keyboard = CKeyboardState::GetInstance();
    keyboard.ClearAll();
    keyboard.ClearTyped();
    m_pProxy = new COffsetClippedProxyFrame(target);
    if (target)
        AttachTarget(target);
    StampInput();
}

CScreenWindow::~CScreenWindow()
{
    CMouseState::GetInstance().SetEnginePointerActive(m_SavedEnginePointer);
    CKeyboardState& keyboard = CKeyboardState::GetInstance();
    keyboard.ClearAll();
    keyboard.ClearTyped();
    delete m_pProxy;
    m_pProxy = nullptr;
    if (g_pRootScreen == this)
        g_pRootScreen = nullptr;
    // Walks the links rather than the screens, so the first one is unlinked by the same assignment
    // as a later one.
    for (CScreenWindow** link = &g_pFirstScreen; *link; link = &(*link)->m_pNextScreen)
        if (*link == this) {
            *link = m_pNextScreen;
            break;
        }
}

CScreenWindow* CScreenWindow::GetInstance() { return g_pRootScreen; }

uint32_t CScreenWindow::GetPreviousButtons() { return g_PreviousButtons; }

void CScreenWindow::SetPreviousButtons(uint32_t mask) { g_PreviousButtons = mask; }

void CScreenWindow::ForgetWindow(const CJWindow* window)
{
    // The window is only compared, never dereferenced, so this works while it is being destroyed.
    for (CScreenWindow* screen = g_pFirstScreen; screen; screen = screen->m_pNextScreen) {
        for (CAutoRepeatSlot& slot : screen->m_Slots)
            if (slot.m_pWindow == window)
                slot.m_pWindow = nullptr;
        if (screen->m_pTipOwner == window)
            screen->HideToolTip();
        if (screen->m_pTipWindow == window)
            screen->m_pTipWindow = nullptr;
    }
}

void CScreenWindow::AttachTarget(CFrameInterface* frame)
{
    m_pTarget = frame;
    CIntRect bounds;
    if (frame)
        frame->GetBounds(bounds);
    // The target's left and top are dropped: the window starts at 0, 0 and takes the right and
    // bottom edges as its size.
    SetRect(CIntRect{0, 0, bounds.right, bounds.bottom});
    if (m_pProxy)
        m_pProxy->SetTarget(frame);
}

void CScreenWindow::StampInput() { m_LastInputTime = PlatformTickCount(); }

// The tick.

void CScreenWindow::Tick(float seconds)
{
    CWindowDispatchScope scope;
    const uint32_t now = PlatformTickCount();
    // Leaves before anything is taken: presses and wheel notches stay waiting in CMouseState, and
    // the tree gets no tick either.
    if (!m_InputEnabled)
        return;
    CMouseState& mouse = CMouseState::GetInstance();

    DispatchPointerMove();
    if (IsWindowGone(this))
        return;

    if (const int32_t notches = mouse.TakeWheelNotches()) {
        MouseWheel(notches, mouse.GetPosition());
        if (IsWindowGone(this))
            return;
    }

    // Copied before ConsumePress, which clears the down bit too; without the copy a double-click
    // would look like a released button.
    uint32_t held = mouse.GetButtons();
    for (int32_t b = 0; b < kMouseButtonCount; ++b) {
        const uint32_t bit = 1u << b;
        if (!mouse.ConsumePress(bit))
            continue;
        bool claimed = false;
        // An answer without a claim swallows the press: held 1 becomes 0, the down bit stays
        // cleared and no MouseDown follows. Otherwise the press goes on to DeliverButtons.
        const bool answered = ClaimMouseDown(b, mouse.GetPosition(), claimed);
        if (IsWindowGone(this))
            return;
        if (answered && !claimed)
            held &= ~bit;
        else if (held & bit)
            // Only a button still held comes back: a release in the same frame stays.
            mouse.RestoreButtons(bit);
    }

    DeliverButtons(held, now);
    if (IsWindowGone(this))
        return;
    DeliverTypedCodes();
    if (IsWindowGone(this))
        return;
    CJWindow::Tick(seconds);
}

// Compares each button with the previous mask: a new bit is a press, a lost bit a release, and a
// bit in both may repeat. With previous 1 and held 2, button 0 goes up and then button 1 goes
// down.
void CScreenWindow::DeliverButtons(uint32_t held, uint32_t now)
{
    CMouseState& mouse = CMouseState::GetInstance();
    const uint32_t previous = g_PreviousButtons;
    // Stored before the handlers run, so neither an early return nor a tick started by a handler
    // delivers the same change twice.
    g_PreviousButtons = held;
    for (int32_t b = 0; b < kMouseButtonCount; ++b) {
        const uint32_t bit = 1u << b;
        CAutoRepeatSlot& slot = m_Slots[b];
        if ((held & bit) && !(previous & bit)) {
            StampInput();
            g_KeyboardNavigation = false;
            // Prepared before MouseDown, whose handler may call ArmAutoRepeat: that picks its slot
            // by m_CurrentButton.
            m_CurrentButton = b;
            slot.m_pWindow = nullptr;
            slot.m_Fired = false;
            MouseDown(b, mouse.GetPosition());
            if (IsWindowGone(this))
                return;
            RefreshCursor();
        } else if ((held & bit) && slot.m_pWindow && IsLater(now, slot.m_NextTime)) {
            CJWindow* window = slot.m_pWindow;
            // Off the window the repeat is withheld but the timer runs on, so it resumes when the
            // pointer returns.
            if (Contains(window->GetVisibleRect(), mouse.GetPosition())) {
                m_CurrentButton = b;
                window->MouseRepeat(b, mouse.GetPosition());
            }
            slot.m_Fired = true;
            // Counted from now rather than from the due time, so a late tick gives one repeat and
            // not a burst.
            slot.m_NextTime = now + slot.m_Interval;
        } else if (!(held & bit) && (previous & bit)) {
            m_CurrentButton = b;
            StampInput();
            MouseUp(b, mouse.GetPosition());
            if (IsWindowGone(this))
                return;
            RefreshCursor();
            // Disarmed only after MouseUp, whose handlers can still ask for the repeating window.
            // m_Fired lasts until the next press.
            slot.m_pWindow = nullptr;
        }
        if (IsWindowGone(this))
            return;
    }
}

void CScreenWindow::DeliverTypedCodes()
{
    CKeyboardState& keyboard = CKeyboardState::GetInstance();
    // Code 0 means that no more codes wait.
    while (const uint8_t code = keyboard.TakeTypedCode()) {
        StampInput();
        // With Alt down the shortcuts come first. A code they turn down still goes to KeyPressed,
        // which tries them again after the windows.
        if (keyboard.IsAltDown() && ShortcutKey(code)) {
            if (IsWindowGone(this))
                return;
            continue;
        }
        if (IsWindowGone(this))
            return;
        KeyPressed(code);
        if (IsWindowGone(this))
            return;
        RefreshCursor();
        if (IsWindowGone(this))
            return;
    }
}

void CScreenWindow::DispatchPointerMove()
{
    CWindowDispatchScope scope;
    const CIntPoint position = CMouseState::GetInstance().GetPosition();
    if (position == m_LastPointer)
        return;
    // Measured from the last delivered position, so several host moves between ticks arrive as
    // one: (10, 10) to (14, 7) gives (4, -3).
    const CIntPoint delta{position.x - m_LastPointer.x, position.y - m_LastPointer.y};
    CSequence* cursor = nullptr;
    MouseMove(position, delta, cursor);
    if (IsWindowGone(this))
        return;
    TakeCursor(cursor);
    m_LastPointer = position;
    StampInput();
}

void CScreenWindow::RefreshCursor()
{
    CWindowDispatchScope scope;
    CSequence* cursor = nullptr;
    // A move of zero distance asks the windows which cursor belongs under a resting pointer, since
    // a click or key may have changed them. It does not count as input.
    MouseMove(m_LastPointer, CIntPoint{}, cursor);
    if (!IsWindowGone(this))
        TakeCursor(cursor);
}

// Auto-repeat.

void CScreenWindow::ArmAutoRepeat(CJWindow* window, uint32_t delay, uint32_t interval)
{
    if (m_CurrentButton < 0 || m_CurrentButton >= kMouseButtonCount)
        return;
    CAutoRepeatSlot& slot = m_Slots[m_CurrentButton];
    // Arming the same window again keeps its running time, so a handler can call this at every
    // repeat without starting the first delay anew.
    if (slot.m_pWindow == window)
        return;
    // Zero asks for the keyboard's own timing: a delay setting of 1 gives 500 ms.
    if (delay == 0)
        delay = SecondsToMilliseconds(GetKeyboardRepeatDelay());
    if (interval == 0)
        interval = SecondsToMilliseconds(GetKeyboardRepeatInterval());
    slot.m_pWindow = window;
    slot.m_NextTime = PlatformTickCount() + delay;
    slot.m_Interval = interval;
}

bool CScreenWindow::IsAutoRepeatFired() const
{
    // Also true when the repeat time passed with the pointer off the window, because
    // DeliverButtons sets m_Fired either way.
    return m_CurrentButton >= 0 && m_CurrentButton < kMouseButtonCount && m_Slots[m_CurrentButton].m_Fired;
}

CJWindow* CScreenWindow::GetAutoRepeatWindow(int32_t button) const
{
    return button >= 0 && button < kMouseButtonCount ? m_Slots[button].m_pWindow : nullptr;
}

// Keys.

bool CScreenWindow::KeyPressed(uint32_t key)
{
    CWindowDispatchScope scope;
    // Windows come first, then shortcuts, then the broadcast, and the clipboard keys take what is
    // left. If this window goes on the way, the key counts as handled.
    if (CJWindow::KeyPressed(key) || IsWindowGone(this))
        return true;
    if (ShortcutKey(key) || IsWindowGone(this))
        return true;
    {
        CCharacterTypedMessage typed(key);
        if (CMessageDispatcher::GetInstance().Broadcast(typed) || IsWindowGone(this))
            return true;
    }
    const CKeyboardState& keyboard = CKeyboardState::GetInstance();
    switch (key) {
    case kKeyCopy:
    case kKeyCopyAlternative:
        return Copy(1);
    case kKeyPaste:
        return Paste(1);
    case kKeyCut:
        return Cut(1);
    case kKeyInsert:
        // Shift is asked before Ctrl, so Insert with both held pastes.
        if (keyboard.IsShiftDown())
            return Paste(1);
        if (keyboard.IsCtrlDown())
            return Copy(1);
        return false;
    case kKeyDelete:
        return keyboard.IsShiftDown() ? Cut(1) : DeleteSelection(1);
    default:
        return false;
    }
}

// The tool tip.

bool CScreenWindow::ShowToolTip(CIntPoint)
{
    HideToolTip();
    return true;
}

// Null text makes SetToolTip clear the tip and return before it reads the other arguments.
void CScreenWindow::HideToolTip() { SetToolTip(nullptr, nullptr, -1, nullptr, 0, 0, 1); }

void CScreenWindow::SetToolTip(CJWindow*, CJWindow* owner, int32_t shortcutIndex, const char* text, int32_t x,
                               int32_t y, int32_t length)
{
    if (text && !*text)
        text = nullptr;
    // The same text leaves the tip where it is, even for another owner or position.
    if (text && m_TipText == text)
        return;
    // Cleared before the checks, so a call without text, owner or font leaves nothing for Draw to
    // show.
    m_TipText.Empty();
    m_TipWrappedText.Empty();
    m_TipUnderline = false;
    m_pTipOwner = nullptr;
    if (!text || !owner || !owner->GetFont())
        return;

    CFont* font = owner->GetFont();
    m_pTipOwner = owner;
    m_pTipFont = font;
    m_TipFillColor = owner->GetBackgroundColor();
    // Only a fully transparent background is made opaque; a partly transparent one keeps its
    // alpha.
    if (m_TipFillColor.m_Alpha == 0)
        m_TipFillColor.SetRgba(m_TipFillColor.m_Red, m_TipFillColor.m_Green, m_TipFillColor.m_Blue, 255);
    m_TipOutlineColor = owner->GetHighlightColor();
    m_TipText = text;

    CMouseState& mouse = CMouseState::GetInstance();
    CIntRect box;
    // An x of -1 places the tip at the pointer, lowered by the cursor's height or by 20 pixels
    // without a cursor.
    if (x == -1) {
        box.left = mouse.GetPosition().x;
        int32_t below = 20;
        if (CSequence* cursor = mouse.GetCursorSequence())
            below = cursor->GetBounds().GetHeight();
        box.top = mouse.GetPosition().y + below;
    } else {
        box.left = x;
        box.top = y;
    }
    // Four fifths of the width: 800 wraps at 640. A negative width counts as 0, since the result
    // is unsigned.
    const uint32_t wrapWidth = uint32_t(0.8 * double(GetWidth() > 0 ? GetWidth() : 0));
    m_TipWrappedText = font->WrapToStringSz(m_TipText.GetText(), wrapWidth);
    box.right = box.left + int32_t(font->GetWidestLine(m_TipWrappedText));
    box.bottom = box.top + font->GetLinesHeight(m_TipWrappedText, 2);

    if (shortcutIndex != -1) {
        m_TipUnderline = true;
        m_TipUnderlineRow = font->GetAscent() + 1;
        // Both ends are text widths from the start of the tip, up to the shortcut and past it.
        m_TipUnderlineStart = int32_t(font->GetTextWidth(m_TipText, shortcutIndex));
        m_TipUnderlineEnd = int32_t(font->GetTextWidth(m_TipText, shortcutIndex + length));
        // Makes room for the underline: an ascent of 12 puts it in row 13 and needs a box at least
        // 15 high.
        if (box.GetHeight() < m_TipUnderlineRow + 2)
            box.bottom = box.top + m_TipUnderlineRow + 2;
    }

    // At width 640 a right edge of 650 moves the box left by 13. The left edge is checked
    // afterwards, so a box too wide for both keeps the start of its text visible.
    if (box.right > GetWidth() - 3) {
        const int32_t excess = box.right - (GetWidth() - 3);
        box.left -= excess;
        box.right -= excess;
    }
    // Draw puts the outline two pixels outside the box, so left 2 brings it to column 0.
    if (box.left < 2) {
        const int32_t shift = 2 - box.left;
        box.left += shift;
        box.right += shift;
    }
    if (box.bottom > GetHeight() - 3) {
        const int32_t excess = box.bottom - (GetHeight() - 3);
        box.top -= excess;
        box.bottom -= excess;
    }
    m_TipBox = box;
}

// Drawing.

void CScreenWindow::Draw(CFrameInterface*)
{
    if (!m_pProxy || !m_pTarget)
        return;
    CWindowDispatchScope scope;
    CIntRect bounds;
    m_pTarget->GetBounds(bounds);
    if (bounds.right != m_Rect.right)
        AttachTarget(m_pTarget);
    CJWindow::Draw(m_pProxy);
    if (IsWindowGone(this))
        return;
    // Drawing the tree can leave the proxy with another offset and clip; the tip needs the whole
    // content area so that it can lie over any window.
    m_pProxy->SetOffset(GetScrollX() - m_ScreenRect.left, GetScrollY() - m_ScreenRect.top);
    m_pProxy->SetClipRect(CIntRect{0, 0, m_ContentWidth, m_ContentHeight});
    if (m_TipText.IsEmpty() || !m_pTipFont)
        return;
    const CIntRect& box = m_TipBox;
    m_pProxy->FillRect(CIntRect{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1}, m_TipFillColor);
    m_pProxy->DrawRectOutline(CIntRect{box.left - 2, box.top - 2, box.right + 2, box.bottom + 2}, m_TipOutlineColor);
    m_pTipFont->DrawLines(m_pProxy, box.left, box.top, m_TipWrappedText, 2, kJustifyLeft);
    if (m_TipUnderline)
        m_pProxy->DrawLine(box.left + m_TipUnderlineStart, box.top + m_TipUnderlineRow, box.left + m_TipUnderlineEnd,
                           box.top + m_TipUnderlineRow, m_HighlightColor);
}

void CScreenWindow::DrawTree()
{
    // Draw ignores its argument and uses m_pProxy itself, returning early when there is no target.
    if (m_Visible)
        Draw(m_pProxy);
}
