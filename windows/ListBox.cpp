/*
 * Builds the list box and keeps its size, scroll position and scroll bar in step. Construction
 * sets the options, loads the rows and then sizes the window to them; later, SetRect turns a new
 * height into a number of fitting rows and adds or removes the bar. Scroll positions are pixels:
 * m_ScrollTarget is where the list is heading, m_Scroll where it stands, and ScrollStep closes the
 * gap. While m_AutoLayout is off, SetRect just passes the rectangle to the base class.
 */
#include "windows/ListBox.h"

#include "graphics/frames/Frame.h"
#include "graphics/text/Font.h"
#include "windows/Header.h"
#include "windows/ScrollBar.h"

#include <algorithm>

namespace {

// The smooth scroll moves this many pixels a drawing once within a row of its target.
constexpr int32_t kScrollStepPixels = 4;

// A plain function for DockScrollBar's pointer parameter; it calls the virtual CreateScrollBar, so
// a derived list can supply its own bar.
CJScrollBar* MakeScrollBar(CJWindow* list) { return static_cast<CJListBox*>(list)->CreateScrollBar(); }

} // namespace

CJListBox::CJListBox(CJWindow* parent, CListInterface* list, CListBoxFilter* filter, uint32_t widthUnits,
                     int32_t sorted)
    : CJWindow(parent, "~CJListBox"), m_PlainModel(list)
{
    // The sort mode must be set before rows are inserted, and the rows must exist before
    // SizeToRows reads m_Widest and m_VisibleRows.
    Construct(widthUnits, sorted);
    SetNamedList(list, filter);
    SizeToRows();
}

CJListBox::CJListBox(CJWindow* parent, CFolderTreeInterface* model, CListBoxFilter* filter, uint32_t widthUnits,
                     int32_t sorted, bool asTree)
    : CJWindow(parent, "~CJListBox"), m_PlainModel(nullptr)
{
    Construct(widthUnits, sorted);
    SetModel(model, filter, asTree);
    SizeToRows();
}

void CJListBox::Construct(uint32_t widthUnits, int32_t sorted)
{
    m_Sorted = sorted;
    const int32_t unit = GetLayoutUnit();
    // Multiplied in 64 bits and capped: with a unit of 4, 0x40000000 width units would wrap to 0
    // in 32 bits, but here give INT32_MAX.
    m_WidthLimit = uint32_t(std::min<uint64_t>(uint64_t(widthUnits) * uint32_t(unit), INT32_MAX));
    m_RowSpacing = 2 * unit;
    SetTabStop(true);
    SetPermanentOutline(true);
}

void CJListBox::SizeToRows()
{
    const int64_t unit = GetLayoutUnit();
    const int64_t width = int64_t(std::min(m_Widest, m_WidthLimit)) + 2 * unit + 3;
    const int64_t height = int64_t(m_VisibleRows) * GetRowHeight() + 2 * unit + 2;
    SetSize(SaturateToInt32(width), SaturateToInt32(height));
    m_AutoLayout = true;
}

CJListBox::~CJListBox()
{
    // The header holds the address of this field, so it has to let go before the list's memory
    // does.
    if (m_pHeader)
        m_pHeader->Unwatch(&m_pHeader);
    m_Rows.Free();
}

void CJListBox::SetHeader(CJHeader* header)
{
    if (m_pHeader == header)
        return;
    if (m_pHeader)
        m_pHeader->Unwatch(&m_pHeader);
    m_pHeader = header;
    if (m_pHeader)
        m_pHeader->Watch(&m_pHeader);
}

// Sizes.

int32_t CJListBox::GetRowHeight() { return SaturateToInt32(int64_t(m_pFont ? m_pFont->GetAscent() : 0) + m_RowSpacing); }

int32_t CJListBox::GetIndentWidth() { return 4 * GetLayoutUnit(); }

int32_t CJListBox::GetInnerHeight() const
{
    const int64_t inner = int64_t(GetHeight()) - 2 * int64_t(GetListMargin());
    return inner > 0 ? int32_t(inner) : 0;
}

int32_t CJListBox::GetMaximumScroll()
{
    const int64_t count = m_Rows.GetCount();
    if (count <= int64_t(m_VisibleRows))
        return 0;
    // With 30 rows of 16 pixels and 10 visible, the furthest scroll is 320, which puts row 20 at
    // the top.
    return SaturateToInt32(int64_t(GetRowHeight()) * (count - int64_t(m_VisibleRows)));
}

int32_t CJListBox::GetIconWidth()
{
    int32_t widest = 0;
    for (int32_t i = 0; i < 3; ++i)
        if (CFrame* icon = Icon(i))
            widest = std::max(widest, icon->GetWidth());
    return widest;
}

// Layout.

void CJListBox::UpdateVisibleRows() { m_VisibleRows = std::min(m_FittingRows, m_Rows.GetCount()); }

void CJListBox::SetVisibleRows(uint32_t rows)
{
    m_FittingRows = rows;
    UpdateVisibleRows();
    const int64_t height = 2 * int64_t(GetListMargin()) + int64_t(rows) * GetRowHeight();
    // Auto layout is off while the height changes, so SetRect does not turn the new height back
    // into a row count.
    const bool autoLayout = m_AutoLayout;
    m_AutoLayout = false;
    SetHeight(SaturateToInt32(height));
    m_AutoLayout = autoLayout;
    UpdateScrollBar();
}

void CJListBox::FitWidth()
{
    SetWidth(SaturateToInt32(int64_t(std::min(m_Widest, m_WidthLimit)) + 2 * int64_t(GetListMargin()) + 1));
}

void CJListBox::CenterSelection()
{
    if (m_Selection < 0)
        return;
    const int64_t visible = m_VisibleRows;
    const int64_t count = m_Rows.GetCount();
    // With 20 rows and 5 visible, selecting row 10 puts row 8 on top. Row 19 would start at 17 and
    // run past the end, so the start is pulled back to 15.
    int64_t first = std::max<int64_t>(int64_t(m_Selection) - visible / 2, 0);
    if (first + visible > count)
        first = std::max<int64_t>(count - visible, 0);
    m_ScrollTarget = SaturateToInt32(first * GetRowHeight());
    SetScroll(m_ScrollTarget);
}

void CJListBox::SetRect(const CIntRect& rect)
{
    CJWindow::SetRect(rect);
    if (!m_AutoLayout)
        return;
    const int32_t rowHeight = GetRowHeight();
    // Only whole rows count: a height of 175 with margins of 5 and rows of 16 gives 165 / 16 = 10.
    const int64_t fitting = rowHeight > 0 ? (int64_t(GetHeight()) - 2 * GetListMargin()) / rowHeight : 0;
    m_FittingRows = uint32_t(std::max<int64_t>(fitting, 0));
    UpdateVisibleRows();
    if (m_pScrollBar) {
        const int32_t x = GetWidth() - m_pScrollBar->GetWidth();
        if (m_pScrollBar->GetRect().left != x) {
            m_AutoLayout = false;
            // The cast picks the window's placement by x and y, not the bar's SetPosition, which
            // takes a scroll value.
            static_cast<CJWindow*>(m_pScrollBar)->SetPosition(x, 0);
            m_AutoLayout = true;
        }
    }
    UpdateScrollBar();
}

void CJListBox::UpdateScrollBar()
{
    // In these cases an existing bar is left as it is, neither removed nor updated.
    if (m_NoScrollBar || GetWidth() == 0 || GetHeight() == 0)
        return;
    if (m_VisibleRows < m_Rows.GetCount() && m_Rows.GetCount() > 1 && m_VisibleRows > 1)
        EnsureScrollBar();
    else
        RemoveScrollBar();
}

void CJListBox::RemoveScrollBar()
{
    if (!m_pScrollBar)
        return;
    CJScrollBar* bar = m_pScrollBar;
    // Cleared before the delete, so that anything reaching the list during the bar's destruction
    // finds no bar.
    m_pScrollBar = nullptr;
    delete bar;
}

bool DockScrollBar(CJWindow* window, CJScrollBar*& bar, bool& autoLayout, CJScrollBar* (*make)(CJWindow*))
{
    if (bar) {
        if (bar->GetHeight() != window->GetHeight())
            bar->SetHeight(window->GetHeight());
        return false;
    }
    bar = make(window);
    if (!bar)
        return false;
    window->SetMargin(0);
    const bool saved = autoLayout;
    autoLayout = false;
    window->SetWidth(window->GetWidth() - bar->GetWidth());
    window->AddChild(bar, kPlaceRightOfParent, nullptr, 0, 0, 0);
    autoLayout = saved;
    return true;
}

CJScrollBar* CJListBox::CreateScrollBar() { return new CJScrollBar(this, CJScrollBar::kVertical); }

void CJListBox::EnsureScrollBar()
{
    DockScrollBar(this, m_pScrollBar, m_AutoLayout, MakeScrollBar);
    if (!m_pScrollBar)
        return;
    // Set for an existing bar too, because the row count or the height may have changed since it
    // was docked.
    m_pScrollBar->SetRange(0.0f, float(GetMaximumScroll()));
    m_pScrollBar->SetLineStep(float(GetRowHeight()));
    m_pScrollBar->SetPageStep(float(GetHeight()));
}

// Scrolling.

void CJListBox::SetScrollTarget(int32_t y) { m_ScrollTarget = y < 0 ? 0 : std::min(y, GetMaximumScroll()); }

void CJListBox::SetScroll(int32_t y)
{
    // The value is not clamped here; SetScrollTarget is what limits a position to 0 up to
    // GetMaximumScroll().
    m_Scroll = y;
    if (m_pScrollBar)
        m_pScrollBar->SetPosition(float(y), true);
}

int32_t SmoothScrollStep(int32_t position, int32_t target, int32_t jumpLimit)
{
    const int64_t distance = int64_t(target) - position;
    const int64_t direction = distance > 0 ? 1 : -1;
    // With a limit of 16, going from 0 to 100 jumps to 84 and then passes 88, 92 and 96 before
    // landing on 100.
    if (distance * direction > jumpLimit)
        return SaturateToInt32(target - direction * jumpLimit);
    if (distance * direction <= kScrollStepPixels)
        return target;
    return SaturateToInt32(position + direction * kScrollStepPixels);
}

void CJListBox::ScrollStep()
{
    if (m_Scroll != m_ScrollTarget)
        SetScroll(SmoothScrollStep(m_Scroll, m_ScrollTarget, GetRowHeight()));
}

void CJListBox::OnChildNotify(CJWindow* child, int32_t code)
{
    if (code == 1 && child && child == m_pScrollBar) {
        // The target follows the bar, otherwise the next ScrollStep would pull the list back.
        // m_Scroll is written directly because SetScroll would send the position back to the bar
        // that reported it.
        m_Scroll = TruncateToInt32(m_pScrollBar->GetPosition());
        m_ScrollTarget = m_Scroll;
        return;
    }
    CJWindow::OnChildNotify(child, code);
}
