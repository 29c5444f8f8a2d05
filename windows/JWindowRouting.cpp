// Input routing down the window tree. Every walk goes over the children front to back
// as they stood when it began and stops after a modal child, whether or not that child
// was visible or took the event. Handlers may delete any window, this one included:
// after each call the walk stops once this window is gone.

#include "windows/JWindow.h"

#include "runtime/strings/TextHelpers.h"
#include "windows/ChildWalk.h"
#include "windows/KeyboardState.h"
#include "windows/MouseState.h"
#include "windows/ScreenWindow.h"
#include "windows/Sounds.h"

namespace {

// Null counts as gone, so members may be read after a true result.
bool IsLive(const CJWindow* window) { return window && !IsWindowGone(window); }

// A null cursor means none was chosen, and the present one stays.
void TakeCursor(CSequence* cursor)
{
    CMouseState& mouse = CMouseState::GetInstance();
    if (cursor && cursor != mouse.GetCursorSequence())
        mouse.SetCursorSequence(cursor, true, false);
}

} // namespace

// Nothing is claimed at this level: the first true answer from a child is passed up, `claimed` is
// only handed down by reference, and a window without children answers false.
bool CJWindow::ClaimMouseDown(int32_t button, CIntPoint point, bool& claimed)
{
    // Kept from before the walk, since handlers may reorder the children. A modal child in front
    // is asked even when the point lies outside its visible rectangle; any other child must
    // contain the point.
    CJWindow* front = m_pFirstChild;
    CChildWalk walk(this);
    while (CJWindow* child = walk.Next()) {
        const bool modal = child->m_Modal;
        if (child->m_Visible && child->m_Enabled &&
            (Contains(child->m_VisibleRect, point) || (child == front && modal))) {
            const bool taken = child->ClaimMouseDown(button, point, claimed);
            if (taken || walk.IsParentGone())
                return taken;
        }
        if (modal)
            break;
    }
    return false;
}

// Children are offered the press first. If none takes it, the window offers it to its own Drag
// with a zero delta, and a true result there captures the button for later moves and the release.
bool CJWindow::MouseDown(int32_t button, CIntPoint point)
{
    {
        CJWindow* front = m_pFirstChild;
        // Only the first eligible child is brought forward. If it refuses the press, those behind
        // it are still asked but keep their place in the order.
        bool activated = false;
        CChildWalk walk(this);
        while (CJWindow* child = walk.Next()) {
            const bool modal = child->m_Modal;
            if (child->m_Visible && child->m_Enabled &&
                (Contains(child->m_VisibleRect, point) || (child == front && modal))) {
                if (!activated) {
                    activated = true;
                    if (child != m_pFirstChild) {
                        ActivateChild(child);
                        if (walk.IsParentGone())
                            return false;
                        // Activation can run code that deletes the child or gives it another
                        // parent, so both are checked before the press is passed on.
                        if (!IsLive(child) || child->m_pParent != this)
                            continue;
                    }
                }
                const bool taken = child->MouseDown(button, point);
                if (taken || walk.IsParentGone())
                    return taken;
            }
            if (modal)
                break;
        }
    }
    CWindowDispatchScope scope;
    // Stored before Drag runs, and also read by CancelCapture, which puts the pointer back here.
    m_PressPoint = point;
    CSequence* cursor = nullptr;
    // One bit per button: button 0 gives 1, button 2 gives 4. The capture mask is cut to 8 bits,
    // so only buttons 0 to 7 can be captured.
    const uint32_t mask = 1u << button;
    if (!Drag(point, CIntPoint{}, mask, cursor))
        return false;
    // Drag took the press but deleted this window: the press still counts as taken, and no member
    // may be touched.
    if (IsWindowGone(this))
        return true;
    m_CaptureMask |= uint8_t(mask);
    TakeCursor(cursor);
    return true;
}

// A release goes to the window that captured the button, wherever the pointer is. Children are
// therefore searched without testing the point, visibility or enabled state, so one hidden or
// disabled during a drag still gets its EndDrag.
bool CJWindow::MouseUp(int32_t button, CIntPoint point)
{
    const uint32_t mask = 1u << button;
    if (m_CaptureMask & mask) {
        // Cleared before EndDrag, which may delete this window. With buttons 0 and 1 held the mask
        // is 3; releasing button 0 leaves 2, so the other drag goes on.
        m_CaptureMask &= uint8_t(~mask);
        EndDrag(point, mask);
        return true;
    }
    CChildWalk walk(this);
    while (CJWindow* child = walk.Next()) {
        const bool modal = child->m_Modal;
        const bool taken = child->MouseUp(button, point);
        if (taken || walk.IsParentGone())
            return taken;
        if (modal)
            break;
    }
    return false;
}

// Each repeat is a full press, so it can activate a child, move the press point and capture again.
bool CJWindow::MouseRepeat(int32_t button, CIntPoint point) { return MouseDown(button, point); }

bool CJWindow::MouseMove(CIntPoint point, CIntPoint delta, CSequence*& cursor)
{
    CWindowDispatchScope scope;
    // A captured drag comes before the children; if Drag refuses the move, they are offered it as
    // usual.
    if (m_CaptureMask && Drag(point, delta, m_CaptureMask, cursor))
        return true;
    if (IsWindowGone(this) || !m_pFirstChild)
        return false;
    CJWindow* hit = nullptr;
    CChildWalk walk(this);
    while (CJWindow* child = walk.Next()) {
        const bool modal = child->m_Modal;
        if (child->m_Visible && (child->m_Enabled || child->m_TracksPointerWhenDisabled)) {
            const bool inside = Contains(child->m_VisibleRect, point);
            // Children the pointer is outside of still get the move, so a drag captured within
            // them continues beyond their rectangle.
            bool moved = true;
            if (!hit && inside) {
                hit = child;
                // A child with children of its own normally leaves the tip to its own MouseMove,
                // which shows one there when no grandchild is hit.
                if (!child->m_pFirstChild || child->m_ToolTipWithChildren)
                    child->ShowToolTip(point);
                if (walk.IsParentGone())
                    return false;
                // GetCursor takes a point relative to the child: pointer (130, 90) over a child at
                // (100, 80) gives (30, 10). The child's MouseMove below gets the same reference,
                // so a deeper window can replace this choice.
                if (IsLive(child))
                    cursor = child->GetCursor(CIntPoint{SaturateToInt32(int64_t(point.x) - child->m_ScreenRect.left),
                                                        SaturateToInt32(int64_t(point.y) - child->m_ScreenRect.top)});
            } else if (hit && inside) {
                // Hidden behind the window under the pointer.
                moved = false;
            }
            if (moved && IsLive(child) && child->m_pParent == this) {
                const bool taken = child->MouseMove(point, delta, cursor);
                if (taken || walk.IsParentGone())
                    return taken;
            }
        }
        if (modal)
            break;
    }
    // The pointer is over the window's own area. Showing the tip does not consume the move, so the
    // result stays false.
    if (m_pFirstChild && !hit && m_Visible && m_Enabled && Contains(m_VisibleRect, point))
        ShowToolTip(point);
    return false;
}

// The order matters: the pointer returns to the press point and a move is dispatched while the
// capture mask is still set, so the drag can follow it back. CancelDrag then receives that mask,
// which is cleared last and only if the window survived.
void CJWindow::CancelCapture()
{
    CWindowDispatchScope scope;
    CMouseState::GetInstance().SetPosition(m_PressPoint.x, m_PressPoint.y);
    if (CScreenWindow* screen = GetScreenWindow())
        screen->DispatchPointerMove();
    if (IsWindowGone(this))
        return;
    CancelDrag(m_CaptureMask);
    if (!IsWindowGone(this))
        m_CaptureMask = 0;
}

bool CJWindow::MouseWheel(int32_t notches, CIntPoint point)
{
    CChildWalk walk(this);
    while (CJWindow* child = walk.Next()) {
        const bool modal = child->m_Modal;
        // A focused child gets the wheel even with the pointer elsewhere.
        if (child->m_Visible && child->m_Enabled && (Contains(child->m_VisibleRect, point) || child->m_Focused)) {
            const bool taken = child->MouseWheel(notches, point);
            if (taken || walk.IsParentGone())
                return taken;
        }
        if (modal)
            break;
    }
    // The window's own automatic scroll bars would be offered here; none is ever made.
    return false;
}

bool CJWindow::RouteToEnabledChildren(intptr_t a, intptr_t b)
{
    bool any = false;
    CChildWalk walk(this);
    while (CJWindow* child = walk.Next()) {
        const bool modal = child->m_Modal;
        if (child->m_Visible && child->m_Enabled) {
            // The call stands left of the `||`, so an earlier true result does not keep later
            // children from being visited.
            any = child->RouteToEnabledChildren(a, b) || any;
            if (walk.IsParentGone())
                return any;
        }
        if (modal)
            break;
    }
    return any;
}

// The key goes down the focused children first, so Escape and Tab are handled by the deepest
// window able to use them and otherwise fall back to its parents.
bool CJWindow::KeyPressed(uint32_t key)
{
    {
        CChildWalk walk(this);
        while (CJWindow* child = walk.Next()) {
            const bool modal = child->m_Modal;
            if (child->m_Focused && child->m_Visible && child->m_Enabled) {
                const bool taken = child->KeyPressed(key);
                if (taken || walk.IsParentGone())
                    return taken;
            }
            if (modal)
                break;
        }
    }
    if (key == kKeyEscape && m_CaptureMask) {
        CancelCapture();
        return true;
    }
    // With fewer than two children there is nowhere to move, so Tab is left to the parent.
    if (key == kKeyTab && m_pFirstChild && m_pFirstChild != m_pLastChild)
        return CKeyboardState::GetInstance().IsShiftDown() ? FocusPreviousChild() : FocusNextChild();
    return false;
}

bool CJWindow::FocusNextChild()
{
    if (!m_pFirstChild)
        return false;
    // Set before the search, so it stays on even when no tab stop is found.
    g_KeyboardNavigation = true;
    CJWindow* next = m_pFirstChild->NextTabStop();
    if (!next)
        return false;
    ActivateChild(next);
    return true;
}

bool CJWindow::FocusPreviousChild()
{
    if (!m_pFirstChild)
        return false;
    g_KeyboardNavigation = true;
    CJWindow* previous = m_pFirstChild->PreviousTabStop();
    if (!previous)
        return false;
    ActivateChild(previous);
    return true;
}

// Searches each child's subtree before the child's own letter. True means the key was used up,
// which includes the case where only disabled windows matched.
bool CJWindow::ShortcutKey(uint32_t letter)
{
    if (!m_pFirstChild)
        return false;
    // Only the typed letter is folded, so a stored shortcut matches only if it is upper case
    // already; zero means no shortcut.
    const uint32_t upper = FoldUpper(letter);
    bool disabledMatch = false;
    {
        CChildWalk walk(this);
        while (CJWindow* child = walk.Next()) {
            const bool modal = child->m_Modal;
            if (child->m_pFirstChild) {
                const bool taken = child->ShortcutKey(letter);
                if (taken || walk.IsParentGone())
                    return taken;
                if (!IsLive(child) || child->m_pParent != this) {
                    // The flag was read before the call, so the lost child need not be touched to
                    // end the walk.
                    if (modal)
                        break;
                    continue;
                }
            }
            if (child->m_ShortcutLetter && child->m_ShortcutLetter == upper) {
                CJWindow* matched = child;
                // A label hands its shortcut to the tab stop after it.
                if (!child->m_TabStop && !child->m_KeepsShortcut)
                    if (CJWindow* next = child->NextTabStop())
                        matched = next;
                // Activation needs the whole chain of parents shown, but the press happens either
                // way.
                if (matched->m_Enabled) {
                    if (IsShownRecursively())
                        ActivateChild(matched);
                    if (walk.IsParentGone() || !IsLive(matched))
                        return true;
                    matched->Press();
                    return true;
                }
                // The search goes on, as a later enabled child may have the same letter.
                disabledMatch = true;
            }
            if (modal)
                break;
        }
    }
    if (!disabledMatch)
        return false;
    RequestSound(kSoundError);
    return true;
}

namespace {

// Cut, Copy, Paste and DeleteSelection: every visible child until one takes it.
template <typename Operation>
bool OfferToVisibleChildren(CJWindow* parent, Operation operation)
{
    // Disabled children are asked too. Each operation calls the same method on the child, so the
    // offer descends through the tree, and a window without children answers false.
    CChildWalk walk(parent);
    while (CJWindow* child = walk.Next()) {
        const bool modal = child->IsModal();
        if (child->IsVisible()) {
            const bool taken = operation(child);
            if (taken || walk.IsParentGone())
                return taken;
        }
        if (modal)
            break;
    }
    return false;
}

} // namespace

bool CJWindow::Cut(int32_t flag)
{
    return OfferToVisibleChildren(this, [flag](CJWindow* child) { return child->Cut(flag); });
}

bool CJWindow::Copy(int32_t flag)
{
    return OfferToVisibleChildren(this, [flag](CJWindow* child) { return child->Copy(flag); });
}

bool CJWindow::Paste(int32_t flag)
{
    return OfferToVisibleChildren(this, [flag](CJWindow* child) { return child->Paste(flag); });
}

bool CJWindow::DeleteSelection(int32_t flag)
{
    return OfferToVisibleChildren(this, [flag](CJWindow* child) { return child->DeleteSelection(flag); });
}

void CJWindow::SetToolTipAt(CJWindow* requester, const char* text, int32_t x, int32_t y)
{
    // Passes -1 where SetToolTip passes a shortcut index. Outside a screen window the request is
    // dropped.
    if (CScreenWindow* screen = GetScreenWindow())
        screen->SetToolTip(requester, this, -1, text, x, y, 1);
}

void CJWindow::SetToolTip(CJWindow* requester, int32_t shortcutIndex, const char* text, int32_t x, int32_t y)
{
    if (CScreenWindow* screen = GetScreenWindow())
        screen->SetToolTip(requester, this, shortcutIndex, text, x, y, 1);
}

void CJWindow::ArmAutoRepeat(uint32_t delay, uint32_t interval)
{
    if (CScreenWindow* screen = GetScreenWindow())
        screen->ArmAutoRepeat(this, delay, interval);
}

bool CJWindow::IsAutoRepeatFired()
{
    // The screen is not told which window asks, so the answer is not specific to this one; without
    // a screen it is false.
    CScreenWindow* screen = GetScreenWindow();
    return screen && screen->IsAutoRepeatFired();
}
