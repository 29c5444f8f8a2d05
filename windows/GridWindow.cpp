/*
 * Shows rows of equal height under a header's columns and handles their selection, activation and
 * scrolling. Scrolling works with two values: keys, wheel and selection move a target, and Draw
 * brings the offset one step nearer to it, while a middle-button drag and the scroll bar move the
 * offset directly. A new rectangle refits the header and then runs Relayout, which decides whether
 * a scroll bar is needed. A notice to the parent can destroy the grid, so IsWindowGone is asked,
 * inside a CWindowDispatchScope, before members are used again.
 */
#include "windows/GridWindow.h"

#include "graphics/frames/ProxyFrame.h"
#include "graphics/frames/RetainedDrawing.h"
#include "graphics/text/Font.h"
#include "runtime/messages/Callback.h"
#include "windows/ChildWalk.h"
#include "windows/Header.h"
#include "windows/ListBox.h"
#include "windows/NarrowedClip.h"
#include "windows/ScrollBar.h"

#include <algorithm>

namespace {

constexpr int32_t kWheelPixels = 25;
constexpr int32_t kCursorGrab = 10;

// Shared by every grid: while it is set, Drag goes straight to CJWindow::Drag. ClaimMouseDown sets
// it for the length of one call.
bool g_GridDragSwitchedOff = false;

CJScrollBar* MakeScrollBar(CJWindow* grid) { return static_cast<CGridWindow*>(grid)->CreateScrollBar(); }

} // namespace

CGridWindow::CGridWindow(CJWindow* parent, CJHeader* header) : CJWindow(parent, "Grid Control"), m_pHeader(header)
{
    SetTabStop(true);
    // A 12-point font gives rows 14 high. The height is a divisor in RowAt, GetVisibleRows and
    // Draw, so it must not be 0.
    m_RowHeight = uint32_t(std::max(1, (m_pFont ? m_pFont->GetPointSize() : 0) + 2));
    if (m_pHeader) {
        // The header keeps the address of this member and nulls it from its destructor, which is
        // why later code tests m_pHeader before use.
        m_pHeader->Watch(&m_pHeader);
        m_pHeader->SetColumnsChangedCallback(
            new CMemberCallback<CGridWindow>(this, &CGridWindow::RunColumnsChanged));
        m_pHeader->SetFillWidth(uint32_t(std::max(GetWidth(), 0)) + 1);
        m_pHeader->Relayout();
        m_GridLineColor = m_pHeader->GetHeaderLineColor();
    }
    // Set last: until now SetRect stops after the base call, so no layout runs on a half-built
    // grid.
    m_AutoLayout = true;
}

CGridWindow::~CGridWindow()
{
    if (!m_pHeader)
        return;
    auto* callback = dynamic_cast<CMemberCallback<CGridWindow>*>(m_pHeader->GetColumnsChangedCallback());
    // The header holds one callback and another object may have replaced the grid's, so it is
    // taken back only if it is still bound to this grid.
    if (callback && callback->GetObject() == this)
        m_pHeader->SetColumnsChangedCallback(nullptr);
    m_pHeader->Unwatch(&m_pHeader);
}

int32_t CGridWindow::RunColumnsChanged()
{
    OnColumnsChanged();
    return 0;
}

// Rows and scrolling.

void CGridWindow::SetRowCount(uint32_t count)
{
    m_RowCount = count;
    const int32_t contentWidth = m_pScrollState ? m_pScrollState->m_ContentWidth : 0;
    // Done in 64 bits, as a large count times the row height can pass 32. 50 rows of 20 give 1000.
    SetContentSize(contentWidth, count ? SaturateToInt32(int64_t(count) * m_RowHeight) : 1);
    // A selection past the new end moves to the new last row: 9 becomes 4 when 5 rows are left.
    if (m_Selection != -1 && uint32_t(m_Selection) >= count) {
        CWindowDispatchScope scope;
        SelectRow(count ? int32_t(count - 1) : -1, false);
        if (IsWindowGone(this))
            return;
    }
    // Fewer rows can leave the view hanging below the content, so the offset is pulled back:
    // content 100, view 40 and offset 80 give 60.
    const int64_t contentHeight = m_ContentHeight;
    if (contentHeight < int64_t(GetScrollY()) + GetHeight())
        CJWindow::SetScrollY(contentHeight < GetHeight() ? 0 : SaturateToInt32(contentHeight - GetHeight()));
    Relayout();
}

void CGridWindow::SetRowHeight(uint32_t height)
{
    m_RowHeight = height ? height : 1;
    Relayout();
}

void CGridWindow::SetScrollTarget(int32_t y)
{
    // The target stays between 0 and the height that does not fit: content 400 in a view of 100
    // allows 0 to 300.
    const int64_t range = int64_t(m_ContentHeight) - GetHeight();
    if (range <= 0 || y < 0)
        m_ScrollTarget = 0;
    else
        m_ScrollTarget = SaturateToInt32(std::min<int64_t>(y, range));
}

void CGridWindow::SetScrollY(int32_t y)
{
    // Moving the offset lays the grid out again, which sets the target to the offset,
    // and so does the bar's notice: the target is put back after both.
    const int32_t target = m_ScrollTarget;
    CWindowDispatchScope scope;
    CJWindow::SetScrollY(y);
    if (IsWindowGone(this))
        return;
    if (m_pScrollBar) {
        m_pScrollBar->SetPosition(float(GetScrollY()), false);
        if (IsWindowGone(this))
            return;
    }
    m_ScrollTarget = target;
}

// Moves the target, not the view, by the least that shows the whole row: row 10 of height 20 ends
// at 220, so a view of 100 with target 0 gets target 120. If the view is lower than a row, the
// second test wins and the row's bottom shows.
void CGridWindow::ScrollIntoView(int32_t row)
{
    const int64_t top = int64_t(row) * m_RowHeight;
    const int64_t bottom = top + m_RowHeight;
    if (top < m_ScrollTarget)
        m_ScrollTarget = SaturateToInt32(top);
    if (bottom - 1 >= int64_t(m_ScrollTarget) + GetHeight())
        m_ScrollTarget = SaturateToInt32(bottom - GetHeight());
}

// A quiet call leaves out just the notice to the parent; the scrolling and OnSelectionChanged
// still happen. The row is held to the range before the comparison, so stepping down from the last
// row counts as no change.
void CGridWindow::SelectRow(int32_t row, bool quiet)
{
    if (row < -1)
        row = -1;
    if (row != -1 && int64_t(row) >= int64_t(m_RowCount))
        row = m_RowCount ? int32_t(m_RowCount - 1) : -1;
    if (row != m_Selection) {
        m_Selection = row;
        CWindowDispatchScope scope;
        if (!quiet) {
            NotifyParent(1);
            if (IsWindowGone(this))
                return;
        }
        if (row >= 0)
            ScrollIntoView(row);
        OnSelectionChanged(row);
        if (IsWindowGone(this))
            return;
    }
    if (m_pScrollBar)
        m_pScrollBar->SetPosition(float(m_ScrollTarget), true);
}

// Takes a screen point: y 130 with the window at 100, offset 50 and height 20 gives 80 / 20, row
// 4. The result can lie past the last row; SelectRow holds it.
int32_t CGridWindow::RowAt(CIntPoint point) const
{
    if (!m_RowCount)
        return -1;
    const int64_t y = int64_t(point.y) + GetScrollY() - m_ScreenRect.top;
    return y < 0 ? -1 : SaturateToInt32(y / m_RowHeight);
}

void CGridWindow::OnChildNotify(CJWindow* child, int32_t code)
{
    // Target and offset take the bar's position together, so the view jumps there and Draw has no
    // distance left to smooth.
    if (code == 1 && child && child == m_pScrollBar) {
        const int32_t position = TruncateToInt32(m_pScrollBar->GetPosition());
        m_ScrollTarget = position;
        CJWindow::SetScrollY(position);
        return;
    }
    CJWindow::OnChildNotify(child, code);
}

// Layout and the scroll bar.

uint32_t CGridWindow::GetVisibleRows() const
{
    const int32_t height = std::max(GetHeight(), 0);
    return std::min(uint32_t(height) / m_RowHeight, m_RowCount);
}

// A bar is wanted when the rows do not all fit but at least two whole ones do: 10 rows of 20 get
// one in a height of 95, not in 35. A grid without width or height keeps the bar it has.
void CGridWindow::Relayout()
{
    if (GetWidth() == 0 || GetHeight() == 0)
        return;
    const uint32_t visible = GetVisibleRows();
    if (visible < m_RowCount && m_RowCount > 1 && visible > 1) {
        EnsureScrollBar();
    } else if (!m_ExternalScrollBar) {
        // The header's last column takes back the width the bar had.
        const bool hadBar = m_pScrollBar != nullptr;
        RemoveScrollBar();
        if (hadBar)
            FitHeader();
    } else if (m_pScrollBar) {
        m_pScrollBar->SetRange(0.0f, 0.0f);
        m_pScrollBar->SetLineStep(0.0f);
        m_pScrollBar->SetPageStep(0.0f);
    }
}

CJScrollBar* CGridWindow::CreateScrollBar() { return new CJScrollBar(this, CJScrollBar::kVertical); }

void CGridWindow::EnsureScrollBar()
{
    // The header's last column stops before a new bar.
    if (!m_ExternalScrollBar && DockScrollBar(this, m_pScrollBar, m_AutoLayout, MakeScrollBar))
        FitHeader();
    if (!m_pScrollBar)
        return;
    // The range ends at the greatest offset: content 400 in a view of 100 gives 300.
    m_pScrollBar->SetRange(0.0f, float(std::max<int64_t>(int64_t(m_ContentHeight) - GetHeight(), 0)));
    m_pScrollBar->SetPageStep(float(GetHeight()));
    m_pScrollBar->SetLineStep(float(m_RowHeight));
}

void CGridWindow::SetScrollBar(CJScrollBar* bar, bool external)
{
    // Must come before the new flag is stored: it reads the old flag to decide whether to delete,
    // then clears it.
    RemoveScrollBar();
    m_pScrollBar = bar;
    m_ExternalScrollBar = external;
}

void CGridWindow::RemoveScrollBar()
{
    CJScrollBar* bar = m_pScrollBar;
    // Cleared before the delete, so anything the bar's destruction sets off in the grid finds no
    // bar. An external bar is just let go.
    m_pScrollBar = nullptr;
    if (bar && !m_ExternalScrollBar)
        delete bar;
    m_ExternalScrollBar = false;
}

void CGridWindow::FitHeader()
{
    if (!m_pHeader)
        return;
    CIntRect area{0, 0, GetWidth(), GetHeight()};
    if (m_pScrollBar)
        m_pScrollBar->ExcludeFromRect(area, CIntPoint{m_ScreenRect.left, m_ScreenRect.top});
    // Width 200 with a bar of 16 at the right leaves 184, so the fill width is 185 and the last
    // column's line, at 184, falls just outside the free area.
    m_pHeader->SetFillWidth(uint32_t(std::max(area.right - area.left, 0)) + 1);
    m_pHeader->Relayout();
}

void CGridWindow::SetRect(const CIntRect& rect)
{
    CJWindow::SetRect(rect);
    if (!m_AutoLayout)
        return;
    FitHeader();
    if (m_pScrollBar && !m_ExternalScrollBar) {
        // Placing the bar can lead back into SetRect; with the flag off that call returns early.
        m_AutoLayout = false;
        // The cast picks the window's placing rather than the bar's own SetPosition for its value.
        // The scroll offset is added so that the bar stays at the view's edge while the content
        // moves.
        static_cast<CJWindow*>(m_pScrollBar)->SetPosition(GetWidth() - m_pScrollBar->GetWidth() + GetScrollX(), GetScrollY());
        m_AutoLayout = true;
    }
    // The thumb follows an offset moved by a grab too.
    if (m_pScrollBar)
        m_pScrollBar->SetPosition(float(GetScrollY()), true);
    // Ends a smooth scroll under way; otherwise the next Draw would set off for the old target
    // again.
    m_ScrollTarget = GetScrollY();
    Relayout();
}

// Drawing.

void CGridWindow::DrawSelectedRow(int32_t, CFrameInterface* frame, const CIntRect& rect)
{
    frame->FillRect(rect, m_HighlightColor);
}

void CGridWindow::Draw(CFrameInterface* frame)
{
    CIntRect clip{0, 0, m_ContentWidth, m_ContentHeight};
    // The target's clip is moved into content coordinates: top 40 with offset 60 is content 100,
    // which is row 5 at height 20. Other frames get the whole content.
    if (COffsetClippedProxyFrame* proxy = AsWindowProxy(frame)) {
        const CIntRect& target = proxy->GetTargetClipRect();
        const int64_t dx = proxy->GetOffsetX();
        const int64_t dy = proxy->GetOffsetY();
        clip = CIntRect{SaturateToInt32(target.left + dx), SaturateToInt32(target.top + dy),
                        SaturateToInt32(target.right + dx), SaturateToInt32(target.bottom + dy)};
    }
    CIntRect rowArea{0, 0, m_ContentWidth, m_ContentHeight};
    if (m_pScrollBar)
        m_pScrollBar->ExcludeFromRect(rowArea, CIntPoint{SaturateToInt32(int64_t(m_ScreenRect.left) - GetScrollX()),
                                                         SaturateToInt32(int64_t(m_ScreenRect.top) - GetScrollY())});
    const int64_t height = m_RowHeight;
    const int64_t first = std::max<int64_t>(clip.top, 0) / height;
    // Without rows this is -1 and the row loops do not run.
    const int64_t last = std::min<int64_t>(std::max<int64_t>(clip.bottom, 0) / height, int64_t(m_RowCount) - 1);
    {
        // The rows come out the same frame after frame while what they show, the
        // selection, the scroll and the columns stay (the frame's offset and clip join
        // the key by themselves).
        CRetainedDraw retained(frame, GetRetainedDrawing(kRetainedContent));
        // Whatever DrawRows depends on must enter this key; a value left out would replay stale
        // rows after it changes.
        CDrawKey& key = retained.Key();
        AddColorToKey(key, m_HighlightColor);
        AddColorToKey(key, m_GridLineColor);
        key << clip << rowArea << m_ContentWidth << m_ContentHeight << m_RowCount << m_RowHeight << m_Selection
            << first << last;
        const uint32_t columns = m_pHeader ? m_pHeader->GetColumnCount() : 0;
        key << columns;
        for (uint32_t j = 0; j < columns; ++j)
            key << m_pHeader->GetColumnLeft(int32_t(j)) << m_pHeader->GetColumnWidth(int32_t(j));
        bool named = true;
        for (int64_t r = first; r <= last && named; ++r)
            named = AddRowToKey(int32_t(r), key);
        if (!named || !retained.Replay()) {
            CWindowDispatchScope scope;
            DrawRows(frame, clip, rowArea, first, last);
            if (IsWindowGone(this))
                return;
        }
    }
    {
        CWindowDispatchScope scope;
        CJWindow::Draw(frame);
        if (IsWindowGone(this))
            return;
    }
    // One step for each Draw until offset and target meet.
    if (GetScrollY() != m_ScrollTarget)
        SetScrollY(SmoothScrollStep(GetScrollY(), m_ScrollTarget, SaturateToInt32(m_RowHeight)));
}

void CGridWindow::DrawRows(CFrameInterface* frame, const CIntRect& clip, const CIntRect& rowArea, int64_t first,
                           int64_t last)
{
    const uint32_t columns = m_pHeader ? m_pHeader->GetColumnCount() : 0;
    if (m_RowCount) {
        const int64_t height = m_RowHeight;
        for (int64_t r = first; r <= last; ++r) {
            const CIntRect row{rowArea.left, SaturateToInt32(r * height), rowArea.right,
                               SaturateToInt32((r + 1) * height)};
            if (r == m_Selection)
                DrawSelectedRow(int32_t(r), frame, row);
            // DrawCell is subclass code and may end the header, which nulls m_pHeader, so it is
            // tested on each turn.
            for (uint32_t j = 0; j < columns && m_pHeader; ++j) {
                const int64_t left = int64_t(row.left) + m_pHeader->GetColumnLeft(int32_t(j));
                // A column reaching under the scroll bar is cut at the row area's end: left 150,
                // width 60 and end 184 give 150 to 184.
                const int64_t right = std::min<int64_t>(left + m_pHeader->GetColumnWidth(int32_t(j)), row.right);
                if (right <= left)
                    continue;
                const CNarrowedClip cell(frame, CIntRect{SaturateToInt32(left), row.top, SaturateToInt32(right),
                                                         std::min(row.bottom, clip.bottom)});
                if (!cell.IsEmpty())
                    DrawCell(int32_t(r), int32_t(j), frame, row);
                if (IsWindowGone(this))
                    return;
            }
            frame->DrawLine(0, row.bottom - 1, m_ContentWidth - 1, row.bottom - 1, m_GridLineColor);
        }
    }
    // Drawn after the rows, so the lines lie over cells and highlight: widths 50 and 30 give lines
    // at 49 and 79.
    int64_t x = 0;
    for (uint32_t j = 0; j < columns && m_pHeader; ++j) {
        x += m_pHeader->GetColumnWidth(int32_t(j));
        frame->DrawLine(SaturateToInt32(x - 1), 0, SaturateToInt32(x - 1), m_ContentHeight - 1, m_GridLineColor);
    }
}

// Input.

bool CGridWindow::MouseWheel(int32_t notches, CIntPoint)
{
    // Counts from the target, not the offset, so quick notches add up while the view still moves:
    // target 100 and 2 notches give 50.
    SetScrollTarget(SaturateToInt32(int64_t(m_ScrollTarget) - int64_t(notches) * kWheelPixels));
    return true;
}

bool CGridWindow::Drag(CIntPoint point, CIntPoint delta, uint32_t buttons, CSequence*& cursor)
{
    if (!g_GridDragSwitchedOff) {
        if (buttons & 4u) {
            // The content follows the pointer: 5 down lowers the offset by 5, without smoothing.
            ScrollBy(0, SaturateToInt32(-int64_t(delta.y)));
            cursor = GetCursorFrame(kCursorGrab);
            return true;
        }
        if ((buttons & 1u) && Contains(m_VisibleRect, point)) {
            if (m_RowCount)
                SelectRow(RowAt(point), false);
            return true;
        }
    }
    return CJWindow::Drag(point, delta, buttons, cursor);
}

bool CGridWindow::ClaimMouseDown(int32_t button, CIntPoint point, bool& claimed)
{
    if (button != 0)
        return false;
    CWindowDispatchScope scope;
    // With the flag set, a drag reached from MouseDown cannot select a row and so pass as taken.
    // The old value is put back, not false, so that a nested grid does not end the outer grid's
    // switch.
    const bool saved = g_GridDragSwitchedOff;
    g_GridDragSwitchedOff = true;
    const bool taken = CJWindow::MouseDown(button, point);
    g_GridDragSwitchedOff = saved;
    if (IsWindowGone(this))
        return true;
    if (taken) {
        claimed = true;
        return true;
    }
    // No one took the press, so it activates the present selection, which may be -1; claimed stays
    // as the caller left it.
    NotifyParent(0);
    if (!IsWindowGone(this))
        OnRowActivated(m_Selection);
    return true;
}

bool CGridWindow::KeyPressed(uint32_t key)
{
    switch (key) {
    case kKeyUp:
        if (m_Selection < 0)
            SelectRow(0, false);
        else if (m_Selection > 0)
            SelectRow(m_Selection - 1, false);
        return true;
    case kKeyDown:
        // The step past the last row is left to SelectRow to hold; without a selection, Down
        // starts at row 0 as Up does.
        SelectRow(m_Selection < 0 ? 0 : SaturateToInt32(int64_t(m_Selection) + 1), false);
        return true;
    case kKeyHome:
        SelectRow(0, false);
        return true;
    case kKeyEnd:
        SelectRow(m_RowCount ? int32_t(m_RowCount - 1) : -1, false);
        return true;
    case kKeyEnter: {
        CWindowDispatchScope scope;
        NotifyParent(0);
        if (!IsWindowGone(this))
            OnRowActivated(m_Selection);
        return true;
    }
    default:
        return CJWindow::KeyPressed(key);
    }
}
