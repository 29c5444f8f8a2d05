// The child list and the tab order. The list is the z-order, front first; while the
// parent is focused its front child holds the focus, so every change at the front
// hands the focus on. Tab stops are found among the siblings, cyclically.

#include "windows/JWindow.h"

#include "windows/ScreenWindow.h"

// Walks the list on each call, as no count is stored; hidden children count too.
uint32_t CJWindow::CountChildren() const
{
    uint32_t count = 0;
    for (const CJWindow* child = m_pFirstChild; child; child = child->m_pNextSibling)
        ++count;
    return count;
}

// Overwrites the child's links without reading them, so the child must already be out of any list.
// Focus and placement are left to the caller.
void CJWindow::LinkAtBack(CJWindow* child)
{
    child->m_pParent = this;
    child->m_pNextSibling = nullptr;
    child->m_pPreviousSibling = m_pLastChild;
    if (m_pLastChild)
        m_pLastChild->m_pNextSibling = child;
    else
        m_pFirstChild = child;
    m_pLastChild = child;
}

void CJWindow::LinkAtFront(CJWindow* child)
{
    child->m_pParent = this;
    child->m_pPreviousSibling = nullptr;
    child->m_pNextSibling = m_pFirstChild;
    if (m_pFirstChild)
        m_pFirstChild->m_pPreviousSibling = child;
    else
        m_pLastChild = child;
    m_pFirstChild = child;
}

// Leaves the child's focus flag alone; RemoveChild hands the focus on.
void CJWindow::Unlink(CJWindow* child)
{
    if (child->m_pPreviousSibling)
        child->m_pPreviousSibling->m_pNextSibling = child->m_pNextSibling;
    else
        m_pFirstChild = child->m_pNextSibling;
    if (child->m_pNextSibling)
        child->m_pNextSibling->m_pPreviousSibling = child->m_pPreviousSibling;
    else
        m_pLastChild = child->m_pPreviousSibling;
    child->m_pNextSibling = child->m_pPreviousSibling = nullptr;
    child->m_pParent = nullptr;
}

void CJWindow::MoveFocusToTabStop(CJWindow* child)
{
    const CJWindow* front = child->m_pFirstChild;
    if (!front || (front->m_Visible && front->m_TabStop))
        return;
    const bool navigation = g_KeyboardNavigation;
    child->FocusNextChild();
    g_KeyboardNavigation = navigation;
}

void CJWindow::AddChild(CJWindow* child, int32_t code, CJWindow* reference, int32_t dx, int32_t dy, uint32_t flags)
{
    if (!child || child == this)
        return;
    // Detaching comes first because linking overwrites the sibling pointers, which would leave the
    // old list broken. Adding a child again to the same parent therefore moves it to the back.
    if (child->m_pParent)
        child->m_pParent->RemoveChild(child);
    MoveFocusToTabStop(child);
    // Taken before linking: only in an empty list does a child added at the back also become the
    // front one, which holds the focus.
    const bool wasEmpty = !m_pFirstChild;
    LinkAtBack(child);
    // The window's own flags can only add to the caller's, so a window with kPlaceNoGrow set does
    // not grow here whatever is passed.
    flags |= m_PlacementFlags;
    if (code != kPlaceNone)
        child->Place(code, reference, dx, dy, flags);
    else
        child->SetRect(child->m_Rect);
    // Placing runs virtual code that may move the child elsewhere, so its parent is checked again
    // before growing around it or focusing it.
    if (!(flags & kPlaceNoGrow) && child->m_pParent == this)
        GrowToFit(child, (flags & kPlaceGrowNoMargin) ? 0 : kPlaceDefault);
    if (wasEmpty && m_Focused && child->m_pParent == this)
        child->SetFocused(true);
}

void CJWindow::AddChildInFront(CJWindow* child, int32_t code, CJWindow* reference, int32_t dx, int32_t dy,
                               uint32_t flags)
{
    if (!child || child == this)
        return;
    if (child->m_pParent)
        child->m_pParent->RemoveChild(child);
    MoveFocusToTabStop(child);
    CJWindow* previousFront = m_pFirstChild;
    LinkAtFront(child);
    flags |= m_PlacementFlags;
    if (code != kPlaceNone)
        child->Place(code, reference, dx, dy, flags);
    else
        child->SetRect(child->m_Rect);
    // The old front child loses the focus before the new one gains it. Unlike AddChild, this
    // method does not call GrowToFit.
    if (m_Focused && m_pFirstChild == child) {
        if (previousFront)
            previousFront->SetFocused(false);
        child->SetFocused(true);
    }
}

void CJWindow::RemoveChild(CJWindow* child)
{
    if (!child || child->m_pParent != this)
        return;
    const bool wasFocused = child->m_Focused;
    Unlink(child);
    // After the unlink the front child is the former second one if the focused front child left.
    // With A, B, C and A focused, B takes the focus. The removed child is not destroyed.
    if (wasFocused) {
        if (m_pFirstChild)
            m_pFirstChild->SetFocused(true);
        child->SetFocused(false);
    }
}

void CJWindow::ActivateChild(CJWindow* child)
{
    if (!child || child->m_pParent != this || child->m_Focused)
        return;
    // Climbs until an ancestor is focused or has no parent, so this window may itself gain the
    // focus before its children are reordered.
    if (!m_Focused && m_pParent)
        m_pParent->ActivateChild(this);
    // The climb can run focus handlers that change the list, hence the second parent check. Past
    // this line the child has a previous sibling, which the rotation relies on.
    if (child->m_pParent != this || child == m_pFirstChild)
        return;
    if (m_Focused && m_pFirstChild)
        m_pFirstChild->SetFocused(false);
    // Rotate: the windows in front of the child move, in order, behind the last one.
    CJWindow* oldFirst = m_pFirstChild;
    CJWindow* newLast = child->m_pPreviousSibling;
    // Closes the list into a ring, then cuts it before the child. Activating C in A, B, C, D joins
    // D to A and cuts between B and C, giving C, D, A, B.
    m_pLastChild->m_pNextSibling = oldFirst;
    oldFirst->m_pPreviousSibling = m_pLastChild;
    newLast->m_pNextSibling = nullptr;
    child->m_pPreviousSibling = nullptr;
    m_pFirstChild = child;
    m_pLastChild = newLast;
    if (m_Focused)
        child->SetFocused(true);
}

void CJWindow::SendChildToBack(CJWindow* child)
{
    if (!child || child->m_pParent != this || !m_pFirstChild || m_pFirstChild == m_pLastChild)
        return;
    // Removal passes the focus to the next front child, and the child returns unfocused because
    // the list is not empty. With A focused in A, B, C, the result is B, C, A with B focused.
    RemoveChild(child);
    AddChild(child, kPlaceNone, nullptr, kPlaceDefault, kPlaceDefault, kPlaceNoGrow);
}

CJWindow* CJWindow::NextTabStop()
{
    if (!m_pParent)
        return nullptr;
    for (CJWindow* s = m_pNextSibling; s; s = s->m_pNextSibling)
        if (s->m_Visible && s->m_TabStop)
            return s;
    // Wraps round to the front and stops at this window. From C in A, B, C, D the order tried is
    // D, A, B.
    for (CJWindow* s = m_pParent->m_pFirstChild; s && s != this; s = s->m_pNextSibling)
        if (s->m_Visible && s->m_TabStop)
            return s;
    return nullptr;
}

CJWindow* CJWindow::PreviousTabStop()
{
    if (!m_pParent)
        return nullptr;
    for (CJWindow* s = m_pPreviousSibling; s; s = s->m_pPreviousSibling)
        if (s->m_Visible && s->m_TabStop)
            return s;
    for (CJWindow* s = m_pParent->m_pLastChild; s && s != this; s = s->m_pPreviousSibling)
        if (s->m_Visible && s->m_TabStop)
            return s;
    return nullptr;
}

CJWindow* CJWindow::GetRoot()
{
    CJWindow* window = this;
    while (window->m_pParent)
        window = window->m_pParent;
    return window;
}

CScreenWindow* CJWindow::GetScreenWindow()
{
    CJWindow* root = GetRoot();
    // The check guards the cast: a detached tree can have an ordinary window as its root.
    return root->IsScreenWindow() ? static_cast<CScreenWindow*>(root) : nullptr;
}
