/*
 * Draws a row of column titles, keeps the columns' widths and left edges, and turns presses into
 * resizing or sorting. Drag decides at the press whether a divider or a title was hit and keeps to
 * that until MouseUp completes a sort click or CancelDrag drops it. A width change runs through
 * SetColumnWidth, which lays out the columns, tells the parent and then runs the callback. The
 * header owns its columns and both callbacks; holders of a pointer to it can register that
 * pointer's address with Watch.
 */
#include "windows/Header.h"

#include "blit/NormalBlitType.h"
#include "graphics/frames/Frame.h"
#include "graphics/text/Font.h"
#include "runtime/messages/Callback.h"
#include "windows/ChildWalk.h"
#include "windows/NarrowedClip.h"

namespace {

// Cursor ids: over a divider, and while one is dragged.
constexpr int32_t kCursorOverDivider = 7;
constexpr int32_t kCursorDraggingDivider = 8;
// A divider is caught this close to its line.
constexpr int32_t kDividerReach = 4;

} // namespace

CJHeader::CJHeader(CJWindow* parent) : CJWindow(parent, "~CJHeader")
{
    m_HeaderLineColor.SetRgba(175, 146, 54, 255);
    SetSize(100, m_pFont ? m_pFont->GetPointSize() + 1 : 1);
}

CJHeader::~CJHeader()
{
    // Done before anything is freed, so holders such as a grid read null instead of a dead header.
    for (CJHeader** watcher : m_Watchers)
        *watcher = nullptr;
    m_Watchers.FreeStorage();
    delete m_pSortChangedCallback;
    m_pSortChangedCallback = nullptr;
    delete m_pColumnsChangedCallback;
    m_pColumnsChangedCallback = nullptr;
    for (CHeaderColumn* column : m_Columns)
        delete column;
    m_Columns.FreeStorage();
}

// Keeps the address, not the value, so the pointer must stay in place until Unwatch. A second
// Watch of the same address is ignored, and one Unwatch is therefore enough.
void CJHeader::Watch(CJHeader** pointer)
{
    if (!pointer)
        return;
    for (CJHeader** watcher : m_Watchers)
        if (watcher == pointer)
            return;
    m_Watchers.Add(pointer);
}

void CJHeader::Unwatch(CJHeader** pointer)
{
    for (uint32_t i = 0; i < m_Watchers.GetCount(); ++i)
        if (m_Watchers[i] == pointer) {
            m_Watchers.RemoveAt(i);
            return;
        }
}

// Columns.

CHeaderColumn* CJHeader::ColumnAtIndex(int32_t column) const
{
    // The sign is tested before the cast, so -1 gives null. The setters and getters built on this
    // ignore a bad index or answer 0 or false.
    return column >= 0 && uint32_t(column) < m_Columns.GetCount() ? m_Columns[uint32_t(column)] : nullptr;
}

const CHeaderColumn* CJHeader::GetColumn(int32_t column) const { return ColumnAtIndex(column); }

void CJHeader::AddColumn(const char* title, int32_t width, CFont* font, int32_t justification, int32_t alphabetic,
                         int32_t descending)
{
    CHeaderColumn* column = new CHeaderColumn;
    if (!column)
        return;
    const uint32_t count = m_Columns.GetCount();
    // Add answers with the new index; another value means the column was not stored, and it is
    // still ours to delete.
    if (m_Columns.Add(column) != count) {
        delete column;
        return;
    }
    column->m_Width = width < 1 ? 1 : width;
    column->m_pFont = font ? font : m_pFont;
    column->m_Justification = justification;
    column->m_Alphabetic = alphabetic;
    column->m_Descending = descending;
    const int32_t headerWidth = GetWidth();
    // The share of the header's width at this moment: 50 of 200 gives 0.25, and a header without
    // width gives 0.
    column->m_WidthFraction = headerWidth > 0 ? float(column->m_Width) / float(headerWidth) : 0.0f;
    if (count > 0) {
        const CHeaderColumn& previous = *m_Columns[count - 1];
        // Places the new column after the previous one without a Relayout, so the last column is
        // not stretched to the fill width until one runs.
        column->m_Left = SaturateToInt32(int64_t(previous.m_Left) + previous.m_Width);
    }
    SetColumnTitle(int32_t(count), title);
}

void CJHeader::SetColumnTitle(int32_t column, const char* title)
{
    if (CHeaderColumn* c = ColumnAtIndex(column))
        c->m_Title = title;
}

void CJHeader::SetColumnPicture(int32_t column, CFrame* picture)
{
    // Draw shows a picture in place of the title; null brings the title back.
    if (CHeaderColumn* c = ColumnAtIndex(column))
        c->m_pPicture = picture;
}

void CJHeader::SetColumnResizable(int32_t column, bool resizable)
{
    // Governs both the catching of the divider in DividerAt and the drawing of its line.
    if (CHeaderColumn* c = ColumnAtIndex(column))
        c->m_Resizable = resizable;
}

void CJHeader::SetDigitsColumn(int32_t column, bool digits)
{
    if (CHeaderColumn* c = ColumnAtIndex(column))
        c->m_DigitsColumn = digits;
}

int32_t CJHeader::GetColumnWidth(int32_t column) const
{
    const CHeaderColumn* c = ColumnAtIndex(column);
    return c ? c->m_Width : 0;
}

int32_t CJHeader::GetColumnLeft(int32_t column) const
{
    const CHeaderColumn* c = ColumnAtIndex(column);
    return c ? c->m_Left : 0;
}

bool CJHeader::IsDigitsColumn(int32_t column) const
{
    const CHeaderColumn* c = ColumnAtIndex(column);
    return c && c->m_DigitsColumn;
}

bool CJHeader::IsNumericColumn(int32_t column) const
{
    const CHeaderColumn* c = ColumnAtIndex(column);
    return c && c->m_Alphabetic == 0;
}

int32_t CJHeader::GetSortDescending(int32_t column) const
{
    const CHeaderColumn* c = ColumnAtIndex(column);
    return c ? c->m_Descending : 0;
}

void CJHeader::SetSortDescending(int32_t column, int32_t descending)
{
    if (CHeaderColumn* c = ColumnAtIndex(column))
        c->m_Descending = descending;
}

void CJHeader::SetColumnsChangedCallback(CCallback* callback)
{
    // The header owns the callback. Setting the same one again must do nothing, or it would be
    // deleted and then kept.
    if (callback == m_pColumnsChangedCallback)
        return;
    delete m_pColumnsChangedCallback;
    m_pColumnsChangedCallback = callback;
}

void CJHeader::SetSortChangedCallback(CCallback* callback)
{
    if (callback == m_pSortChangedCallback)
        return;
    delete m_pSortChangedCallback;
    m_pSortChangedCallback = callback;
}

// False means the callback destroyed the header, and the caller must return without touching a
// member. No callback counts as success.
bool CJHeader::RunCallback(CCallback* callback)
{
    if (!callback)
        return true;
    CWindowDispatchScope scope;
    callback->Invoke();
    return !IsWindowGone(this);
}

// Lays the columns side by side and gives the last one what is left of the fill width: widths 50,
// 30 and 20 with fill 120 put the last at 80 and make it 40 wide. It can shrink too, to 10 with
// fill 90. If it starts at or past the fill width, or the fill width is 0, it keeps its own.
void CJHeader::Relayout()
{
    int64_t left = 0;
    for (CHeaderColumn* column : m_Columns) {
        column->m_Left = SaturateToInt32(left);
        left += column->m_Width;
    }
    const uint32_t count = m_Columns.GetCount();
    if (m_FillWidth && count) {
        CHeaderColumn& last = *m_Columns[count - 1];
        if (int64_t(last.m_Left) < int64_t(m_FillWidth))
            last.m_Width = SaturateToInt32(int64_t(m_FillWidth) - last.m_Left);
    }
}

void CJHeader::SetColumnWidth(int32_t column, int32_t width)
{
    CHeaderColumn* c = ColumnAtIndex(column);
    if (!c)
        return;
    c->m_Width = width < 1 ? 1 : width;
    // May overrule the width just set if the column is the last one and a fill width is in force.
    Relayout();
    CWindowDispatchScope scope;
    NotifyParent(1);
    if (IsWindowGone(this))
        return;
    // The parent hears of the change once more, on purpose.
    if (m_pParent)
        m_pParent->OnChildNotify(this, 1);
    if (IsWindowGone(this))
        return;
    RunCallback(m_pColumnsChangedCallback);
}

void CJHeader::ResizeColumnBy(int32_t column, int32_t delta)
{
    if (const CHeaderColumn* c = ColumnAtIndex(column))
        SetColumnWidth(column, SaturateToInt32(int64_t(c->m_Width) + delta));
}

// Takes x in the header's own coordinates. A column at 0 with width 50 has its line at 49 and is
// caught from 46 to 52. Where two lines are that close, the left one wins.
int32_t CJHeader::DividerAt(int32_t x) const
{
    for (uint32_t i = 0; i < m_Columns.GetCount(); ++i) {
        const CHeaderColumn& column = *m_Columns[i];
        const int64_t edge = int64_t(column.m_Left) + column.m_Width - 1;
        const int64_t distance = edge > x ? edge - x : x - edge;
        if (column.m_Resizable && distance < kDividerReach)
            return int32_t(i);
    }
    return -1;
}

// Widths 50 and 30 put x 60 in column 1; x 90 lies past the last column and gives -1.
int32_t CJHeader::ColumnAt(int32_t x) const
{
    int64_t end = 0;
    for (uint32_t i = 0; i < m_Columns.GetCount(); ++i) {
        end += m_Columns[i]->m_Width;
        if (end >= x)
            return int32_t(i);
    }
    return -1;
}

// Pointer.

bool CJHeader::Drag(CIntPoint point, CIntPoint delta, uint32_t buttons, CSequence*& cursor)
{
    if (m_Locked || !(buttons & 1u))
        return false;
    const int32_t x = SaturateToInt32(int64_t(point.x) + GetScrollX() - m_ScreenRect.left);
    // The left button is not captured yet, so this call starts a new press and clears what the
    // last one left. Dividers are tried first, since their reach overlaps the titles.
    if (!(m_CaptureMask & 1u)) {
        // The press itself.
        m_PressedColumn = -1;
        m_ClickPending = false;
        m_DraggedDivider = DividerAt(x);
        if (m_DraggedDivider < 0) {
            m_PressedColumn = ColumnAt(x);
            m_ClickPending = m_PressedColumn >= 0;
        }
    }
    if (m_DraggedDivider >= 0) {
        // The press arrives without a movement; it changes no width.
        if (delta.x != 0) {
            CWindowDispatchScope scope;
            // The column widens by the movement since the last call, and the parent and callback
            // hear of each step, not just of the final width.
            ResizeColumnBy(m_DraggedDivider, delta.x);
            if (IsWindowGone(this))
                return true;
        }
        cursor = GetCursorFrame(kCursorDraggingDivider);
        return true;
    }
    if (m_PressedColumn >= 0) {
        // Leaving the column suspends the click and coming back restores it; MouseUp reads the
        // last state.
        m_StillOnColumn = ColumnAt(x) == m_PressedColumn;
        return true;
    }
    return CJWindow::Drag(point, delta, buttons, cursor);
}

bool CJHeader::MouseUp(int32_t button, CIntPoint point)
{
    if (button == 0) {
        m_DraggedDivider = -1;
        if (m_ClickPending) {
            // The press is cleared before anyone is told, so a handler that calls back in finds no
            // click pending.
            m_ClickPending = false;
            const int32_t pressed = m_PressedColumn;
            m_PressedColumn = -1;
            if (m_StillOnColumn) {
                // A click on the present sort column turns its direction round; a click on another
                // makes that the sort column with the direction it already has.
                if (pressed == m_SortColumn)
                    if (CHeaderColumn* column = ColumnAtIndex(pressed))
                        column->m_Descending = column->m_Descending ? 0 : 1;
                m_SortColumn = pressed;
                CWindowDispatchScope scope;
                if (m_pParent)
                    m_pParent->OnChildNotify(this, 0);
                // If either handler destroyed the header, the base MouseUp must not run.
                if (IsWindowGone(this) || !RunCallback(m_pSortChangedCallback))
                    return true;
            }
        }
    }
    return CJWindow::MouseUp(button, point);
}

void CJHeader::CancelDrag(uint32_t buttons)
{
    // With these cleared, a later MouseUp sorts nothing. A width already dragged stays.
    if (buttons & 1u) {
        m_DraggedDivider = -1;
        m_PressedColumn = -1;
        m_ClickPending = false;
    }
}

CSequence* CJHeader::GetCursor(CIntPoint point)
{
    if (!m_Locked && DividerAt(SaturateToInt32(int64_t(point.x) + GetScrollX())) >= 0)
        return GetCursorFrame(kCursorOverDivider);
    return CJWindow::GetCursor(point);
}

// Drawing.

void CJHeader::Draw(CFrameInterface* frame)
{
    const int32_t height = m_ContentHeight;
    if (m_Columns.GetCount()) {
        CFont* firstFont = m_Columns[0]->m_pFont;
        // One height for the titles of all columns, from the first column's font: header 20 and
        // ascent 12 give 4.
        const int32_t titleY = firstFont ? (height - firstFont->GetAscent()) / 2 : 0;
        for (CHeaderColumn* column : m_Columns) {
            const int32_t left = column->m_Left;
            const int32_t right = SaturateToInt32(int64_t(left) + column->m_Width);
            if (column->m_pPicture) {
                const CFrame& picture = *column->m_pPicture;
                frame->DrawFrameAt(column->m_pPicture, left + FloorHalf(column->m_Width - picture.GetWidth()),
                                   FloorHalf(height - picture.GetHeight()), &GetNormalBlitType());
            } else if (column->m_pFont && column->m_Title.IsNotEmpty()) {
                // Keeps a long title from running into the next column.
                const CNarrowedClip clip(frame, CIntRect{left, 0, right, height});
                if (!clip.IsEmpty()) {
                    int32_t x = left + m_TextMargin;
                    // x is the anchor the justification refers to: for left 50 and width 80, the
                    // middle is 90, and a right-justified title ends at 130 less the margin.
                    if (column->m_Justification == kJustifyCenter)
                        x = left + column->m_Width / 2;
                    else if (column->m_Justification == kJustifyRight)
                        x = right - m_TextMargin;
                    column->m_pFont->DrawLine(frame, x, titleY, column->m_Title, column->m_Justification);
                }
            }
            // The line sits at right - 1, the same place from which DividerAt measures.
            if (column->m_Resizable)
                frame->DrawLine(right - 1, 0, right - 1, height - 1, m_HeaderLineColor);
        }
    }
    frame->DrawLine(0, height - 1, m_ContentWidth - 1, height - 1, m_HeaderLineColor);
}
