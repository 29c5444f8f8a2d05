#include "windows/ListBox.h"

#include "blit/NormalBlitType.h"
#include "blit/TransparentMaskBlitType.h"
#include "graphics/frames/Frame.h"
#include "graphics/text/Font.h"
#include "objects/libraries/FrameLibrary.h"
#include "objects/lists/ListInterface.h"
#include "platform/Clock.h"
#include "runtime/strings/TextHelpers.h"
#include "windows/Bevel.h"
#include "windows/ChildWalk.h"
#include "windows/DimmedLook.h"
#include "windows/Header.h"
#include "windows/NarrowedClip.h"
#include "windows/ScrollBar.h"
#include "windows/Sounds.h"

#include <algorithm>
#include <optional>

namespace {

// The type-ahead is forgotten this long after the last typed key.
constexpr uint32_t kTypeAheadMilliseconds = 2000;
// The smooth scroll moves this many pixels a drawing once within a row of its target.
constexpr int32_t kScrollStepPixels = 4;
constexpr uint32_t kTickCaretBit = 8;
constexpr uint32_t kKeyExpandAll = '*';
constexpr uint32_t kKeyExpand = '+';
constexpr uint32_t kKeyCollapse = '-';
constexpr uint32_t kKeySlash = '/';

bool g_ListDragSwitchedOff = false;

const char* const kIconNames[3] = {"Folder Open Icon", "Folder Closed Icon", "File Icon"};
enum EIcon : int32_t
{
    kIconOpenFolder,
    kIconClosedFolder,
    kIconFile,
};

// Field i of a TAB-separated text; the last field when there are fewer.
CStr TabField(const CStr& text, uint32_t field)
{
    unsigned start = 0;
    for (uint32_t i = 0; i < field; ++i) {
        const int tab = text.FindChar('\t', start);
        if (tab < 0)
            break;
        start = unsigned(tab) + 1;
    }
    const int end = text.FindChar('\t', start);
    return end < 0 ? text.Mid(start) : text.Mid(start, unsigned(end) - start);
}

void SkipLeadingBlanks(CStr& text)
{
    unsigned skip = 0;
    const unsigned length = text.GetLength();
    while (skip < length) {
        const uint16_t c = text[skip];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            break;
        ++skip;
    }
    if (skip)
        text.Delete(0, skip);
}

// The leading digits as a number, held at the int64 range (the text holds only digits
// and points).
int64_t LeadingNumber(const CStr& text)
{
    int64_t value = 0;
    const unsigned length = text.GetLength();
    for (unsigned i = 0; i < length; ++i) {
        const uint16_t c = text[i];
        if (c < '0' || c > '9')
            break;
        if (value > (INT64_MAX - 9) / 10)
            return INT64_MAX;
        value = value * 10 + (c - '0');
    }
    return value;
}

int32_t Sign(int64_t value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

bool Contains(const CIntRect& rect, CIntPoint point)
{
    return point.x >= rect.left && point.y >= rect.top && point.x < rect.right && point.y < rect.bottom;
}

// Where the last '/' or '\' of a name is; -1.
int LastSeparator(const CStr& name)
{
    const unsigned length = name.GetLength();
    if (!length)
        return -1;
    return std::max(name.FindChar('/', length - 1, false), name.FindChar('\\', length - 1, false));
}

} // namespace

bool IsListDragSwitchedOff() { return g_ListDragSwitchedOff; }

CJListBox::CJListBox(CJWindow* parent, CListInterface* list, CListBoxFilter* filter, uint32_t widthUnits,
                     int32_t sorted)
    : CJWindow(parent, "~CJListBox"), m_PlainModel(list)
{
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
    return SaturateToInt32(int64_t(GetRowHeight()) * (count - int64_t(m_VisibleRows)));
}

CFrame* CJListBox::Icon(int32_t which)
{
    // Looked up when first drawn, so that flat lists never need the icon library, and
    // again after the libraries change.
    static CFrame* icons[3] = {};
    static bool lookedUp = false;
    static uint32_t lookedUpAt = 0;
    if (!lookedUp || lookedUpAt != GetWindowLibrariesSetCount()) {
        lookedUp = true;
        lookedUpAt = GetWindowLibrariesSetCount();
        CFrameLibrary* library = GetWindowIconLibrary();
        for (int32_t i = 0; i < 3; ++i) {
            icons[i] = nullptr;
            if (!library)
                continue;
            const int32_t index = library->FindItem(CStr(kIconNames[i]));
            if (index >= 0)
                icons[i] = library->GetItem(index);
        }
    }
    return icons[which];
}

int32_t CJListBox::GetIconWidth()
{
    int32_t widest = 0;
    for (int32_t i = 0; i < 3; ++i)
        if (CFrame* icon = Icon(i))
            widest = std::max(widest, icon->GetWidth());
    return widest;
}

// Model and rows.

void CJListBox::SetNamedList(CListInterface* list, CListBoxFilter* filter)
{
    m_PlainModel.SetList(list);
    SetModel(&m_PlainModel, filter, false);
}

void CJListBox::SetModel(CFolderTreeInterface* model, CListBoxFilter* filter, bool asTree)
{
    m_pFilter = filter;
    const int32_t selectedKey = GetSelectedKey();
    m_pModel = model;
    m_Scroll = 0;
    m_ScrollTarget = 0;
    m_Selection = -1;
    m_HasFolders = false;
    m_Rows.Free();
    if (m_pModel) {
        const int32_t root = m_pModel->GetRoot();
        if (asTree) {
            if (CListRow* row = m_Rows.InsertGap(0, 1)) {
                *row = CListRow{};
                row->m_Key = root;
                row->m_HasChildren = 1;
                row->m_ParentKey = root;
                row->m_LastChildMask = 1;
                Expand(0);
            }
        } else {
            InsertChildren(root, 0, 0, 0);
        }
        MeasureWidest();
    }
    if (m_HasFolders)
        m_Widest += m_Widest / 2;
    UpdateVisibleRows();
    if (selectedKey >= 0 && uint32_t(selectedKey) < m_Rows.GetCount())
        SelectKey(selectedKey, true);
    else
        SelectKey(-1, true);
    UpdateScrollBar();
}

const CListRow* CJListBox::GetRow(int32_t row) const
{
    return row >= 0 && uint32_t(row) < m_Rows.GetCount() ? &m_Rows[uint32_t(row)] : nullptr;
}

uint32_t CJListBox::InsertChildren(int32_t parentKey, int32_t depth, uint32_t atRow, uint32_t parentMask)
{
    CListInterface* list = m_pModel->GetList();
    const uint32_t childCount = m_pModel->GetChildCount(parentKey);
    uint32_t inserted = 0;
    CListRowArray children;
    for (uint32_t i = 0; i < childCount; ++i) {
        const int32_t child = m_pModel->GetChild(parentKey, i);
        if (!m_pModel->IsEntrySelectable(child))
            continue;
        if (list && m_pFilter) {
            bool accepted;
            if (child >= 0 && uint32_t(child) < list->GetCount()) {
                accepted = (child == 0 && list->GetItemNameString(0).FindNoCase(CStr("none")) >= 0) ||
                           m_pFilter->AcceptListItem(list, child);
            } else {
                accepted = m_pFilter->AcceptPath(m_pModel->GetPath(child));
            }
            if (!accepted)
                continue;
        }
        // Gathered first and inserted in one run: rows below move once.
        CListRow* row = children.InsertGap(children.GetCount(), 1);
        if (!row)
            break;
        *row = CListRow{};
        row->m_Key = child;
        row->m_Depth = depth;
        row->m_ParentKey = parentKey;
        row->m_LastChildMask = parentMask;
        row->m_HasChildren = m_pModel->GetChildCount(child) != 0;
    }
    if (children.GetCount()) {
        CListRow* gap = m_Rows.InsertGap(atRow, children.GetCount());
        if (gap) {
            std::copy(children.GetData(), children.GetData() + children.GetCount(), gap);
            inserted = children.GetCount();
        }
    }
    if (m_Sorted == 1 && inserted)
        SortRows(atRow, inserted);
    if (inserted) {
        CListRow& last = m_Rows[atRow + inserted - 1];
        if (depth >= 0 && depth < 32)
            last.m_LastChildMask |= 1u << depth;
    }
    // A folder of at most two entries opens by itself.
    if (inserted == 1 || inserted == 2)
        Expand(int32_t(atRow + inserted - 1));
    return inserted;
}

void CJListBox::SortRows(uint32_t first, uint32_t count)
{
    // The texts stay in place; the sort moves small records that point at them.
    struct CSortItem
    {
        const CStr* m_pText;
        int64_t m_Number;
        CListRow m_Row;
    };
    auto* texts = static_cast<CStr*>(EngineNew(size_t(count) * sizeof(CStr)));
    auto* items = static_cast<CSortItem*>(EngineNew(size_t(count) * sizeof(CSortItem)));
    if (!texts || !items) {
        if (texts)
            EngineDelete(texts, size_t(count) * sizeof(CStr));
        if (items)
            EngineDelete(items, size_t(count) * sizeof(CSortItem));
        return;
    }
    const bool split = m_pHeader && m_pHeader->GetColumnCount() > 1;
    const int32_t sortColumn = m_pHeader ? m_pHeader->GetSortColumn() : 0;
    const bool numeric = split && m_pHeader->IsNumericColumn(sortColumn);
    const bool descending = m_pHeader && m_pHeader->GetSortDescending(sortColumn) == 1;
    for (uint32_t i = 0; i < count; ++i) {
        const CListRow& row = m_Rows[first + i];
        CStr* text = new (&texts[i]) CStr(m_pModel->GetLabel(row.m_Key));
        if (split) {
            *text = TabField(*text, uint32_t(std::max(sortColumn, 0)));
            if (numeric)
                text->KeepOnly("0123456789.");
        }
        SkipLeadingBlanks(*text);
        items[i] = CSortItem{text, numeric ? LeadingNumber(*text) : 0, row};
    }
    CFolderTreeInterface* model = m_pModel;
    const ListCompareFunction compare = m_CompareFunction;
    // A stable merge: a comparison that is not a strict order cannot make it read
    // outside the rows.
    std::stable_sort(items, items + count, [&](const CSortItem& a, const CSortItem& b) {
        int32_t order;
        if (compare)
            order = Sign(compare(sortColumn, *a.m_pText, *b.m_pText, model, a.m_Row.m_Key, b.m_Row.m_Key));
        else if (numeric)
            order = a.m_Number > b.m_Number ? 1 : a.m_Number < b.m_Number ? -1 : 0;
        else
            order = Sign(a.m_pText->CompareNoCase(*b.m_pText));
        return (descending ? -order : order) < 0;
    });
    for (uint32_t i = 0; i < count; ++i) {
        m_Rows[first + i] = items[i].m_Row;
        texts[i].~CStr();
    }
    EngineDelete(items, size_t(count) * sizeof(CSortItem));
    EngineDelete(texts, size_t(count) * sizeof(CStr));
}

void CJListBox::Expand(int32_t row)
{
    if (!GetRow(row) || m_Rows[uint32_t(row)].m_Expanded || !m_Rows[uint32_t(row)].m_HasChildren)
        return;
    CListRow& r = m_Rows[uint32_t(row)];
    r.m_Expanded = 1;
    const int32_t key = r.m_Key;
    const int32_t depth = r.m_Depth;
    const uint32_t mask = r.m_LastChildMask;
    InsertChildren(key, SaturateToInt32(int64_t(depth) + 1), uint32_t(row) + 1, mask);
    UpdateVisibleRows();
    UpdateScrollBar();
}

void CJListBox::Collapse(int32_t row)
{
    if (!GetRow(row) || !m_Rows[uint32_t(row)].m_Expanded)
        return;
    m_Rows[uint32_t(row)].m_Expanded = 0;
    // The descendants are the rows below that are deeper: removed in one run.
    const int32_t depth = m_Rows[uint32_t(row)].m_Depth;
    uint32_t end = uint32_t(row) + 1;
    while (end < m_Rows.GetCount() && m_Rows[end].m_Depth > depth)
        ++end;
    const uint32_t removed = end - uint32_t(row) - 1;
    if (removed) {
        m_Rows.Remove(uint32_t(row) + 1, removed);
        if (m_Selection > row) {
            if (uint32_t(m_Selection) < end)
                m_Selection = row;
            else
                m_Selection -= int32_t(removed);
        }
    }
    UpdateVisibleRows();
    SetScrollTarget(m_ScrollTarget);
    if (m_Scroll > GetMaximumScroll())
        SetScroll(GetMaximumScroll());
    UpdateScrollBar();
}

void CJListBox::ExpandAll()
{
    for (uint32_t row = 0; row < m_Rows.GetCount(); ++row)
        if (m_Rows[row].m_HasChildren && !m_Rows[row].m_Expanded)
            Expand(int32_t(row));
}

void CJListBox::CollapseAll()
{
    for (uint32_t row = 0; row < m_Rows.GetCount(); ++row)
        if (m_Rows[row].m_Expanded)
            Collapse(int32_t(row));
}

void CJListBox::MeasureWidest()
{
    m_Widest = 0;
    m_HasFolders = false;
    for (uint32_t row = 0; row < m_Rows.GetCount(); ++row) {
        if (m_pFont)
            m_Widest = std::max(m_Widest, m_pFont->GetTextWidth(m_pModel->GetLabel(m_Rows[row].m_Key)));
        if (m_Rows[row].m_HasChildren)
            m_HasFolders = true;
    }
    if (m_HasFolders)
        m_Widest += uint32_t(4 * GetIndentWidth() + GetIconWidth());
}

int32_t CJListBox::IndexOfKey(int32_t key) const
{
    for (uint32_t row = 0; row < m_Rows.GetCount(); ++row)
        if (m_Rows[row].m_Key == key)
            return int32_t(row);
    return -1;
}

void CJListBox::ExpandPathTo(int32_t key)
{
    if (!m_pModel)
        return;
    // Walks up to the first ancestor with a row, then expands back down; the walk
    // stops at the root, so a key that never gets a row ends it.
    const int32_t root = m_pModel->GetRoot();
    if (key != root && m_pModel->GetChildCount(root) == 0)
        return;
    CGrowArray<int32_t> path;
    int32_t parent = key;
    for (uint32_t guard = 0; guard < 4096; ++guard) {
        if (parent == root)
            break;
        parent = m_pModel->GetParent(parent);
        if (IndexOfKey(parent) >= 0 || parent == root) {
            path.Add(parent);
            break;
        }
        path.Add(parent);
    }
    for (uint32_t i = path.GetCount(); i-- > 0;) {
        const int32_t row = IndexOfKey(path[i]);
        if (row >= 0)
            Expand(row);
    }
}

bool CJListBox::IsRowEnabled(uint32_t row)
{
    return row < m_Rows.GetCount() && m_pModel && m_pModel->IsEntryEnabled(m_Rows[row].m_Key);
}

int32_t CJListBox::EnabledRowFrom(int32_t row, bool forward)
{
    const int64_t count = m_Rows.GetCount();
    for (int64_t r = row; r >= 0 && r < count; r += forward ? 1 : -1)
        if (IsRowEnabled(uint32_t(r)))
            return int32_t(r);
    return -1;
}

void CJListBox::SelectIndex(int32_t row, bool quiet)
{
    if (row < 0 || uint32_t(row) >= m_Rows.GetCount())
        row = -1;
    if (row >= 0 && !IsRowEnabled(uint32_t(row)))
        return;
    const int32_t previous = m_Selection;
    m_Selection = row;
    if (row >= 0) {
        const int64_t rowHeight = GetRowHeight();
        const int64_t top = int64_t(row) * rowHeight;
        const int64_t y = top - m_Scroll;
        const int64_t inner = GetInnerHeight();
        if (y < 0)
            SetScrollTarget(SaturateToInt32(top));
        else if (inner != 0 && y + rowHeight > inner)
            SetScrollTarget(SaturateToInt32(y + rowHeight + m_Scroll - inner));
    }
    if (m_VisibleRows < 2)
        SetScroll(m_ScrollTarget);
    if (previous != m_Selection && !quiet)
        NotifyParent(1);
}

void CJListBox::SelectKey(int32_t key, bool quiet)
{
    int32_t row = IndexOfKey(key);
    if (row < 0 && key != -1) {
        ExpandPathTo(key);
        row = IndexOfKey(key);
    }
    SelectIndex(row, quiet);
}

int32_t CJListBox::GetSelectedKey()
{
    const CListRow* row = GetRow(m_Selection);
    return row ? row->m_Key : -1;
}

void CJListBox::GetSelectedText(CStr& text) { GetItemText(text, m_Selection); }

void CJListBox::GetItemText(CStr& text, int32_t row)
{
    const CListRow* r = GetRow(row);
    text = r && m_pModel ? m_pModel->GetLabel(r->m_Key) : CStr();
}

CStr CJListBox::RowText(uint32_t row)
{
    CStr text;
    GetItemText(text, int32_t(row));
    return text;
}

// Layout.

void CJListBox::UpdateVisibleRows() { m_VisibleRows = std::min(m_FittingRows, m_Rows.GetCount()); }

void CJListBox::SetVisibleRows(uint32_t rows)
{
    m_FittingRows = rows;
    UpdateVisibleRows();
    const int64_t height = 2 * int64_t(GetListMargin()) + int64_t(rows) * GetRowHeight();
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
    const int64_t fitting = rowHeight > 0 ? (int64_t(GetHeight()) - 2 * GetListMargin()) / rowHeight : 0;
    m_FittingRows = uint32_t(std::max<int64_t>(fitting, 0));
    UpdateVisibleRows();
    if (m_pScrollBar) {
        const int32_t x = GetWidth() - m_pScrollBar->GetWidth();
        if (m_pScrollBar->GetRect().left != x) {
            m_AutoLayout = false;
            static_cast<CJWindow*>(m_pScrollBar)->SetPosition(x, 0);
            m_AutoLayout = true;
        }
    }
    UpdateScrollBar();
}

void CJListBox::UpdateScrollBar()
{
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
    m_pScrollBar = nullptr;
    delete bar;
}

void DockScrollBar(CJWindow* window, CJScrollBar* bar, bool& autoLayout)
{
    window->SetMargin(0);
    const bool saved = autoLayout;
    autoLayout = false;
    window->SetWidth(window->GetWidth() - bar->GetWidth());
    window->AddChild(bar, kPlaceRightOfParent, nullptr, 0, 0, 0);
    autoLayout = saved;
}

CJScrollBar* CJListBox::CreateScrollBar() { return new CJScrollBar(this, CJScrollBar::kVertical); }

void CJListBox::EnsureScrollBar()
{
    if (m_pScrollBar) {
        if (m_pScrollBar->GetHeight() != GetHeight())
            m_pScrollBar->SetHeight(GetHeight());
    } else {
        CJScrollBar* bar = CreateScrollBar();
        if (!bar)
            return;
        m_pScrollBar = bar;
        DockScrollBar(this, bar, m_AutoLayout);
    }
    m_pScrollBar->SetRange(0.0f, float(GetMaximumScroll()));
    m_pScrollBar->SetLineStep(float(GetRowHeight()));
    m_pScrollBar->SetPageStep(float(GetHeight()));
}

// Scrolling.

void CJListBox::SetScrollTarget(int32_t y) { m_ScrollTarget = y < 0 ? 0 : std::min(y, GetMaximumScroll()); }

void CJListBox::SetScroll(int32_t y)
{
    m_Scroll = y;
    if (m_pScrollBar)
        m_pScrollBar->SetPosition(float(y), true);
}

int32_t SmoothScrollStep(int32_t position, int32_t target, int32_t jumpLimit)
{
    const int64_t distance = int64_t(target) - position;
    const int64_t direction = distance > 0 ? 1 : -1;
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
        m_Scroll = TruncateToInt32(m_pScrollBar->GetPosition());
        m_ScrollTarget = m_Scroll;
        return;
    }
    CJWindow::OnChildNotify(child, code);
}

// Drawing.

void CJListBox::Draw(CFrameInterface* frame) { DrawItems(frame, m_BevelStyle); }

void CJListBox::DrawItems(CFrameInterface* frame, int32_t bevelStyle)
{
    std::optional<CDimmedLook> dimmed;
    if (!IsEnabledWithParent())
        dimmed.emplace();
    if (m_DrawBevel)
        DrawBevel(m_pFont, frame, CIntRect{0, 0, m_ContentWidth, m_ContentHeight}, m_HighlightColor, m_FocusColor,
                  bevelStyle, kBevelAllSides, false);
    const bool plain = m_SingleLine || m_NoIcons;
    const int32_t indentWidth = plain ? 0 : GetIndentWidth();
    const int32_t iconWidth = plain || !m_HasFolders ? 0 : GetIconWidth();
    const int32_t margin = GetListMargin();
    const int32_t rowHeight = GetRowHeight();
    const uint32_t count = m_Rows.GetCount();

    if (const CListRow* selected = GetRow(m_Selection)) {
        const int32_t y = SaturateToInt32(int64_t(margin) + int64_t(m_Selection) * rowHeight - m_Scroll);
        if (m_VisibleRows > 1 || count == 1)
            DrawSelectionBar(frame, y);
        if (m_TypeAhead.IsNotEmpty() && PlatformTickCount() - m_LastKeyTime > kTypeAheadMilliseconds)
            m_TypeAhead.Empty();
        if (m_TypeAhead.IsNotEmpty() && m_pFont) {
            const CStr text = RowText(uint32_t(m_Selection));
            const unsigned typed = m_TypeAhead.GetLength();
            const int64_t x = int64_t(margin) + iconWidth + int64_t(selected->m_Depth) * indentWidth +
                              m_pFont->GetTextWidth(text.Mid(0, unsigned(m_MatchOffset)));
            const int64_t right = x + m_pFont->GetTextWidth(text.Mid(unsigned(m_MatchOffset), typed));
            frame->FillRect(CIntRect{SaturateToInt32(x), y, SaturateToInt32(right), SaturateToInt32(int64_t(y) + rowHeight)},
                            m_HighlightColor);
            if (m_SingleLine && m_Focused && m_VisibleRows == 1 && IsEnabledWithParent() &&
                (PlatformTickCount() & kTickCaretBit))
                frame->DrawLine(SaturateToInt32(right), 1, SaturateToInt32(right), m_ContentHeight - 2,
                                m_HighlightColor);
        }
    }

    if (rowHeight > 0 && count) {
        const int64_t inner = GetInnerHeight();
        const int64_t first = std::max<int64_t>(m_Scroll, 0) / rowHeight;
        const int64_t last = std::min<int64_t>(count, (int64_t(m_Scroll) + inner + rowHeight - 1) / rowHeight);
        const bool tree = m_HasFolders && !plain;
        const CNarrowedClip clip(frame, CIntRect{0, margin, m_ContentWidth, SaturateToInt32(int64_t(margin) + inner)});
        for (int64_t r = first; r < last; ++r) {
            const CListRow& row = m_Rows[uint32_t(r)];
            const int32_t y = SaturateToInt32(int64_t(margin) + r * rowHeight - m_Scroll);
            const int64_t depth = int64_t(m_DepthOffset) + row.m_Depth;
            DrawItem(frame, margin, y, SaturateToInt32(int64_t(indentWidth) * depth + iconWidth), m_RowSpacing / 2,
                     int32_t(r));
            if (!tree || !GetRow(int32_t(r)))
                continue;
            const CListRow& drawn = m_Rows[uint32_t(r)];
            const int32_t iconX = SaturateToInt32(int64_t(margin) + int64_t(indentWidth) * depth + iconWidth / 2);
            const int32_t iconY = y + rowHeight / 2;
            if (!drawn.m_HasChildren)
                m_AllFolders ? DrawOpenFolderIcon(frame, iconX, iconY) : DrawFileIcon(frame, iconX, iconY);
            else if (drawn.m_Expanded)
                DrawOpenFolderIcon(frame, iconX, iconY);
            else
                DrawClosedFolderIcon(frame, iconX, iconY);
            const int32_t firstLevel = m_DepthOffset != 0 ? 0 : 1;
            const int32_t ownLevel = drawn.m_Depth;
            for (int32_t level = firstLevel; level <= ownLevel && level < 32; ++level) {
                const int32_t x = SaturateToInt32(int64_t(margin) + int64_t(indentWidth) * (level - firstLevel));
                const uint32_t bit = 1u << level;
                if (level == ownLevel) {
                    if (drawn.m_LastChildMask & bit)
                        DrawLastBranch(frame, x, y, level, drawn.m_LastChildMask);
                    else if (m_FirstBranchStyle && r > 0 && m_Rows[uint32_t(r - 1)].m_Depth < ownLevel)
                        DrawFirstBranch(frame, x, y, level, drawn.m_LastChildMask);
                    else
                        DrawMiddleBranch(frame, x, y, level, drawn.m_LastChildMask);
                } else if (!(drawn.m_LastChildMask & bit)) {
                    DrawPassingLine(frame, x, y, level, drawn.m_LastChildMask);
                }
            }
        }
    }
    {
        CWindowDispatchScope scope;
        CJWindow::Draw(frame);
        if (IsWindowGone(this))
            return;
    }
    ScrollStep();
}

void CJListBox::DrawSelectionBar(CFrameInterface* frame, int32_t y)
{
    const int32_t margin = GetListMargin();
    CIntRect bar{margin, y, m_ContentWidth - margin, SaturateToInt32(int64_t(y) + GetRowHeight())};
    if (m_pScrollBar)
        m_pScrollBar->ExcludeFromRect(bar, CIntPoint{m_ScreenRect.left, m_ScreenRect.top});
    if (!bar.IsEmpty())
        frame->FillRect(bar, m_SelectColor);
}

void CJListBox::DrawItem(CFrameInterface* frame, int32_t x, int32_t y, int32_t xOffset, int32_t yOffset, int32_t row)
{
    const CListRow* r = GetRow(row);
    if (!r)
        return;
    CNormalBlitType& normal = GetNormalBlitType();
    const float opacity = normal.GetOpacity();
    const bool enabled = !m_pModel || m_pModel->IsEntryEnabled(r->m_Key);
    if (!enabled)
        normal.SetOpacity(0.5f);
    CStr text;
    GetItemText(text, row);
    DrawItemText(frame, SaturateToInt32(int64_t(x) + xOffset), SaturateToInt32(int64_t(y) + yOffset), text);
    if (!enabled)
        normal.SetOpacity(opacity);
}

void CJListBox::DrawItemText(CFrameInterface* frame, int32_t x, int32_t y, const CStr& text)
{
    if (!m_pFont)
        return;
    if (!m_pHeader || m_pHeader->GetColumnCount() <= 1) {
        const int32_t right = m_pScrollBar ? m_pScrollBar->GetRect().left - 1 : m_ContentWidth;
        const CNarrowedClip clip(frame, CIntRect{0, 0, right, m_ContentHeight});
        if (!clip.IsEmpty())
            m_pFont->DrawLine(frame, x, y, text, kJustifyLeft);
        return;
    }
    unsigned start = 0;
    for (uint32_t column = 0; column < m_pHeader->GetColumnCount(); ++column) {
        const int tab = text.FindChar('\t', start);
        const CStr field = tab < 0 ? text.Mid(start) : text.Mid(start, unsigned(tab) - start);
        const CHeaderColumn& c = *m_pHeader->GetColumn(int32_t(column));
        const int64_t left = int64_t(x) + c.m_Left;
        int64_t textX = left + m_pHeader->GetTextMargin();
        if (c.m_Justification == kJustifyCenter)
            textX = left + c.m_Width / 2;
        else if (c.m_Justification == kJustifyRight)
            textX = left + c.m_Width - m_pHeader->GetTextMargin();
        const CNarrowedClip clip(frame, CIntRect{SaturateToInt32(left), 0, SaturateToInt32(left + c.m_Width),
                                                 m_ContentHeight});
        if (!clip.IsEmpty())
            m_pFont->DrawLine(frame, SaturateToInt32(textX), y, field, c.m_Justification, c.m_DigitsColumn ? '8' : 0);
        if (tab < 0)
            break;
        start = unsigned(tab) + 1;
    }
}

// Tree lines: c the indent width, d the row height.

void CJListBox::DrawLastBranch(CFrameInterface* frame, int32_t x, int32_t y, int32_t, uint32_t)
{
    const int32_t c = GetIndentWidth();
    const int32_t d = GetRowHeight();
    const int32_t cx = x + c / 2;
    const int32_t cy = y + d / 2;
    frame->DrawLine(cx, y, cx, cy, m_LineColor);
    frame->DrawLine(cx, cy, x + (c & ~1), cy, m_LineColor);
}

void CJListBox::DrawFirstBranch(CFrameInterface* frame, int32_t x, int32_t y, int32_t, uint32_t)
{
    const int32_t c = GetIndentWidth();
    const int32_t d = GetRowHeight();
    const int32_t cx = x + c / 2;
    const int32_t cy = y + d / 2;
    frame->DrawLine(cx, cy, cx, y + (d & ~1), m_LineColor);
    frame->DrawLine(cx, cy, x + (c & ~1), cy, m_LineColor);
}

void CJListBox::DrawMiddleBranch(CFrameInterface* frame, int32_t x, int32_t y, int32_t, uint32_t)
{
    const int32_t c = GetIndentWidth();
    const int32_t d = GetRowHeight();
    const int32_t cx = x + c / 2;
    frame->DrawLine(cx, y, cx, y + (d & ~1), m_LineColor);
    frame->DrawLine(cx, y + d / 2, x + (c & ~1), y + d / 2, m_LineColor);
}

void CJListBox::DrawPassingLine(CFrameInterface* frame, int32_t x, int32_t y, int32_t, uint32_t)
{
    const int32_t cx = x + GetIndentWidth() / 2;
    frame->DrawLine(cx, y, cx, y + GetRowHeight(), m_LineColor);
}

namespace {

void DrawIconCentred(CFrameInterface* frame, CFrame* icon, int32_t x, int32_t y)
{
    if (icon)
        frame->DrawFrameAt(icon, x - icon->GetWidth() / 2, y - icon->GetHeight() / 2, &GetTransparentMaskBlitType());
}

} // namespace

void CJListBox::DrawOpenFolderIcon(CFrameInterface* frame, int32_t x, int32_t y)
{
    DrawIconCentred(frame, Icon(kIconOpenFolder), x, y);
}

void CJListBox::DrawClosedFolderIcon(CFrameInterface* frame, int32_t x, int32_t y)
{
    DrawIconCentred(frame, Icon(kIconClosedFolder), x, y);
}

void CJListBox::DrawFileIcon(CFrameInterface* frame, int32_t x, int32_t y)
{
    DrawIconCentred(frame, Icon(kIconFile), x, y);
}

// Keys.

bool CJListBox::KeyPressed(uint32_t key)
{
    {
        CWindowDispatchScope scope;
        if (CJWindow::KeyPressed(key) || IsWindowGone(this))
            return true;
    }
    if (m_HasFolders) {
        const CListRow* selected = GetRow(m_Selection);
        switch (key) {
        case kKeyLeft:
            if (selected && selected->m_Expanded)
                Collapse(m_Selection);
            else if (selected && selected->m_Depth > 0 && m_pModel)
                SelectKey(m_pModel->GetParent(selected->m_Key), false);
            return true;
        case kKeyRight:
        case kKeyExpand:
            Expand(m_Selection);
            return true;
        case kKeyCollapse:
            Collapse(m_Selection);
            return true;
        case kKeyExpandAll:
            ExpandAll();
            return true;
        case kKeySlash:
            CollapseAll();
            return true;
        default:
            break;
        }
    }
    return MoveSelection(key);
}

bool CJListBox::MoveSelection(uint32_t key)
{
    const int64_t count = m_Rows.GetCount();
    const int64_t selection = m_Selection;
    const int64_t visible = m_VisibleRows;
    int32_t row = -1;
    switch (key) {
    case kKeyUp:
        if (selection < 0)
            row = EnabledRowFrom(0, true);
        else if (selection > 0)
            row = EnabledRowFrom(int32_t(selection - 1), false);
        break;
    case kKeyDown:
        if (selection < 0)
            row = EnabledRowFrom(0, true);
        else if (selection + 1 < count)
            row = EnabledRowFrom(int32_t(selection + 1), true);
        break;
    case kKeyPageUp:
        if (selection < 0)
            row = EnabledRowFrom(0, true);
        else if (selection >= visible)
            row = EnabledRowFrom(int32_t(selection - visible), true);
        else
            row = EnabledRowFrom(0, true);
        break;
    case kKeyPageDown:
        if (selection < 0)
            row = EnabledRowFrom(0, true);
        else if (selection + visible < count)
            row = EnabledRowFrom(int32_t(selection + visible), false);
        else
            row = EnabledRowFrom(int32_t(count - 1), false);
        break;
    case kKeyHome:
        row = EnabledRowFrom(0, true);
        break;
    case kKeyEnd:
        row = EnabledRowFrom(int32_t(count - 1), false);
        break;
    case kKeyTab:
        if (m_TypeAhead.IsEmpty())
            return false;
        m_LastKeyTime = PlatformTickCount();
        FindNext();
        return true;
    case kKeySlash: {
        CStr selected;
        GetSelectedText(selected);
        const unsigned typed = m_TypeAhead.GetLength();
        if (selected.GetLength() > typed) {
            const int slash = selected.FindChar('/', typed);
            if (slash >= 0) {
                m_TypeAhead = selected.Mid(0, unsigned(slash));
                m_LastKeyTime = PlatformTickCount();
            }
        }
        return TypeKey(key);
    }
    default:
        return TypeKey(key);
    }
    if (row >= 0)
        SelectIndex(row, false);
    m_TypeAhead.Empty();
    return true;
}

bool CJListBox::SearchRows()
{
    // One pass: the first row without children that starts with the text wins at
    // once; else the first that holds it, rows without children before the others.
    const uint32_t count = m_Rows.GetCount();
    int64_t holding = -1;
    int holdingAt = 0;
    int64_t holdingFolder = -1;
    int holdingFolderAt = 0;
    for (uint32_t row = 0; row < count; ++row) {
        const bool folder = m_Rows[row].m_HasChildren;
        if (holding >= 0 && folder && holdingFolder >= 0)
            continue;
        const int at = RowText(row).FindNoCase(m_TypeAhead);
        if (at < 0 || !IsRowEnabled(row))
            continue;
        if (!folder && at == 0) {
            SelectIndex(int32_t(row), false);
            m_MatchOffset = 0;
            return true;
        }
        if (!folder && holding < 0) {
            holding = row;
            holdingAt = at;
        } else if (folder && holdingFolder < 0) {
            holdingFolder = row;
            holdingFolderAt = at;
        }
    }
    if (holding < 0) {
        holding = holdingFolder;
        holdingAt = holdingFolderAt;
    }
    if (holding < 0)
        return false;
    SelectIndex(int32_t(holding), false);
    m_MatchOffset = holdingAt;
    return true;
}

bool CJListBox::SearchNamedList(int32_t startKey)
{
    CListInterface* list = m_pModel ? m_pModel->GetList() : nullptr;
    if (!list || startKey < 0)
        return false;
    const uint32_t count = list->GetCount();
    for (uint32_t key = uint32_t(startKey); key < count; ++key) {
        const CStr name = list->GetItemNameString(int32_t(key));
        const int slash = LastSeparator(name);
        const unsigned partStart = slash < 0 ? 0 : unsigned(slash) + 1;
        const int at = name.Mid(partStart).FindNoCase(m_TypeAhead);
        if (at < 0)
            continue;
        if (IndexOfKey(int32_t(key)) < 0)
            ExpandPathTo(int32_t(key));
        const int32_t row = IndexOfKey(int32_t(key));
        // A filtered or hidden item has no row to select.
        if (row < 0 || !IsRowEnabled(uint32_t(row)))
            continue;
        SelectIndex(row, false);
        m_MatchOffset = at;
        return true;
    }
    return false;
}

bool CJListBox::FindNext()
{
    const int32_t key = GetSelectedKey();
    return SearchNamedList(key < 0 ? 0 : key + 1);
}

bool CJListBox::TypeKey(uint32_t code)
{
    if ((code < 32 || code > 126) && code != kKeyBackspace) {
        m_TypeAhead.Empty();
        return false;
    }
    const uint32_t now = PlatformTickCount();
    if (now - m_LastKeyTime > kTypeAheadMilliseconds)
        m_TypeAhead.Empty();
    m_LastKeyTime = now;
    const bool hadText = m_TypeAhead.IsNotEmpty();
    if (code == kKeyBackspace) {
        if (!hadText)
            return false;
        m_TypeAhead.Delete(m_TypeAhead.GetLength() - 1, 1);
    } else {
        m_TypeAhead += char(code);
    }
    if (SearchRows() || SearchNamedList(0))
        return true;
    if (hadText) {
        m_TypeAhead.Delete(m_TypeAhead.GetLength() - 1, 1);
        if (m_ErrorSound)
            RequestSound(kSoundError);
    }
    return true;
}

// Pointer.

namespace {

class CDragSwitchOff
{
public:
    CDragSwitchOff() : m_Saved(g_ListDragSwitchedOff) { g_ListDragSwitchedOff = true; }
    ~CDragSwitchOff() { g_ListDragSwitchedOff = m_Saved; }
    CDragSwitchOff(const CDragSwitchOff&) = delete;
    CDragSwitchOff& operator=(const CDragSwitchOff&) = delete;

private:
    bool m_Saved;
};

} // namespace

bool CJListBox::ClaimMouseDown(int32_t button, CIntPoint point, bool& claimed)
{
    if (button != 0)
        return false;
    CWindowDispatchScope scope;
    {
        const CDragSwitchOff off;
        if (CJWindow::MouseDown(button, point)) {
            if (!IsWindowGone(this))
                claimed = true;
            return true;
        }
    }
    if (IsWindowGone(this) || m_Selection < 0)
        return true;
    const CListRow& row = m_Rows[uint32_t(m_Selection)];
    if (row.m_HasChildren) {
        if (row.m_Expanded)
            Collapse(m_Selection);
        else
            Expand(m_Selection);
    }
    NotifyParent(0);
    return true;
}

bool CJListBox::MouseDown(int32_t button, CIntPoint point) { return CJWindow::MouseDown(button, point); }

bool CJListBox::Drag(CIntPoint point, CIntPoint delta, uint32_t buttons, CSequence*& cursor)
{
    if (!g_ListDragSwitchedOff && (buttons & 1u) && Contains(m_VisibleRect, point)) {
        SelectAt(point);
        return true;
    }
    return CJWindow::Drag(point, delta, buttons, cursor);
}

void CJListBox::SelectAt(CIntPoint point)
{
    if (!(m_VisibleRows > 1 || (m_VisibleRows == 1 && m_Selection < 0)))
        return;
    const int64_t rowHeight = GetRowHeight();
    if (rowHeight <= 0)
        return;
    const int64_t y = int64_t(m_Scroll) + point.y + GetScrollY() - GetLayoutUnit() - m_ScreenRect.top;
    if (y < 0)
        return;
    const int64_t row = y / rowHeight;
    if (row < int64_t(m_Rows.GetCount()))
        SelectIndex(int32_t(row), false);
}

bool CJListBox::MouseWheel(int32_t notches, CIntPoint)
{
    if (m_VisibleRows < 2)
        return KeyPressed(notches < 1 ? kKeyDown : kKeyUp);
    SetScrollTarget(SaturateToInt32(int64_t(m_ScrollTarget) - int64_t(notches) * GetRowHeight()));
    return true;
}

// Tool tips.

int32_t CJListBox::ColumnAt(CIntPoint point, int32_t& left)
{
    left = 0;
    if (!m_pHeader || m_pHeader->GetColumnCount() <= 1)
        return 0;
    const int64_t x = int64_t(point.x) - m_ScreenRect.left - GetListMargin();
    const int32_t column = m_pHeader->ColumnAt(SaturateToInt32(x));
    left = m_pHeader->GetColumnLeft(column);
    return column;
}

bool CJListBox::ShowToolTip(CIntPoint point)
{
    if (!m_ToolTips)
        return CJWindow::ShowToolTip(point);
    const int32_t rowHeight = GetRowHeight();
    int32_t row = m_Selection;
    if (m_VisibleRows > 1 && rowHeight > 0) {
        const int64_t y = int64_t(m_Scroll) + point.y - m_ScreenRect.top - GetListMargin();
        row = y < 0 ? -1 : SaturateToInt32(y / rowHeight);
    }
    int32_t columnLeft = 0;
    const int32_t column = ColumnAt(point, columnLeft);
    const CListRow* r = GetRow(row);
    if (!r || column < 0 || !m_pFont)
        return CJWindow::ShowToolTip(point);
    CListInterface* list = m_pModel ? m_pModel->GetList() : nullptr;
    if (list && list->IsValidIndex(r->m_Key)) {
        const CStr& tip = list->GetItemText(r->m_Key);
        if (tip.IsNotEmpty()) {
            SetToolTipAt(nullptr, tip.ToNarrowText().GetText(), -1, -1);
            return true;
        }
    }
    CStr text = RowText(uint32_t(row));
    const bool split = m_pHeader && m_pHeader->GetColumnCount() > 1;
    if (split)
        text = TabField(text, uint32_t(column));
    const int32_t margin = GetListMargin();
    const int64_t space = split ? int64_t(m_pHeader->GetColumnWidth(column)) - 2 * int64_t(m_pHeader->GetTextMargin())
                                : int64_t(GetWidth()) - 2 * int64_t(margin);
    if (text.IsEmpty() || int64_t(m_pFont->GetTextWidth(text)) <= space)
        return CJWindow::ShowToolTip(point);
    const int64_t x = int64_t(m_ScreenRect.left) + columnLeft + margin;
    const int64_t y = int64_t(m_ScreenRect.top) + (int64_t(margin) + int64_t(row) * rowHeight - m_Scroll) + 2;
    SetToolTipAt(this, text.ToNarrowText().GetText(), SaturateToInt32(x), SaturateToInt32(y));
    return true;
}
