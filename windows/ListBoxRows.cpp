/*
 * Builds the rows of a list box from a tree model and manages the selection among them. SetModel
 * starts afresh; InsertChildren gives a parent's accepted children their rows, sorted if asked;
 * Expand and Collapse add and remove such runs, with a folder's descendants directly below it and
 * deeper. Items are named by model key, while a row index shifts with insertions and removals
 * above it, so IndexOfKey is asked anew after such a change. SelectIndex checks a selection,
 * scrolls to it and reports it; SelectKey first opens the folders that hide the key.
 */
#include "windows/ListBox.h"

#include "graphics/text/Font.h"
#include "objects/lists/ListInterface.h"
#include "runtime/strings/TextHelpers.h"
#include "windows/Header.h"

#include <algorithm>

namespace {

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
        // Tested before the step, so value * 10 + 9 still fits.
        if (value > (INT64_MAX - 9) / 10)
            return INT64_MAX;
        value = value * 10 + (c - '0');
    }
    return value;
}

int32_t Sign(int64_t value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

} // namespace

// For "Map\t12\tNew" and field 1, start becomes 4 and end 6, which gives "12". A field past the
// last one yields the last field.
CStr CJListBox::TabField(const CStr& text, uint32_t field)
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

// Model and rows.

void CJListBox::SetNamedList(CListInterface* list, CListBoxFilter* filter)
{
    m_PlainModel.SetList(list);
    SetModel(&m_PlainModel, filter, false);
}

// The model and the filter stay in use after this call, whenever a folder opens, so both must
// remain valid. A null model leaves the box empty.
void CJListBox::SetModel(CFolderTreeInterface* model, CListBoxFilter* filter, bool asTree)
{
    m_pFilter = filter;
    // Must be read before the rows are freed, since the key comes from the selected row.
    const int32_t selectedKey = GetSelectedKey();
    m_pModel = model;
    m_Scroll = 0;
    m_ScrollTarget = 0;
    m_Selection = -1;
    m_HasFolders = false;
    m_Rows.Free();
    if (m_pModel) {
        const int32_t root = m_pModel->GetRoot();
        // As a tree, the root gets a row of its own at depth 0 and its children start at depth 1;
        // otherwise the children are at depth 0 and the root has no row.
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
    // MeasureWidest saw only the rows present now; a list with folders gets half as much again, so
    // 200 becomes 300.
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

// Needs a model. The children that pass go in as one run at atRow, one level of the tree per call.
// If one or two rows went in, the last of them is expanded at once, which comes back here for its
// children, so a chain of single folders opens in one go.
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
            // Keys within the list are judged as items, others by their path. Item 0 passes
            // whatever the filter says if its name contains "none".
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
        // Out of memory: the rows gathered so far are still inserted.
        if (!row)
            break;
        *row = CListRow{};
        row->m_Key = child;
        row->m_Depth = depth;
        row->m_ParentKey = parentKey;
        row->m_LastChildMask = parentMask;
        // Counted without the filter, so a folder can be marked as having children and yet open to
        // no rows.
        row->m_HasChildren = m_pModel->GetChildCount(child) != 0;
    }
    if (children.GetCount()) {
        CListRow* gap = m_Rows.InsertGap(atRow, children.GetCount());
        if (gap) {
            std::copy(children.GetData(), children.GetData() + children.GetCount(), gap);
            inserted = children.GetCount();
        }
    }
    // Sorting comes before the last-child mark, which belongs to the row that ends up last.
    if (m_Sorted == 1 && inserted)
        SortRows(atRow, inserted);
    if (inserted) {
        CListRow& last = m_Rows[atRow + inserted - 1];
        // At depth 2 this sets the value 4. Depths from 32 on have no bit, and shifting that far
        // would be undefined.
        if (depth >= 0 && depth < 32)
            last.m_LastChildMask |= 1u << depth;
    }
    // A folder of at most two entries opens by itself.
    if (inserted == 1 || inserted == 2)
        Expand(int32_t(atRow + inserted - 1));
    // Counts direct children only, not rows added by the Expand above.
    return inserted;
}

// Sorts only the run [first, first + count), so siblings are ordered among themselves and rows
// outside keep their places.
void CJListBox::SortRows(uint32_t first, uint32_t count)
{
    // The texts stay in place; the sort moves small records that point at them.
    struct CSortItem
    {
        const CStr* m_pText;
        int64_t m_Number;
        CListRow m_Row;
    };
    // Raw memory: each text is constructed in the loop below and destroyed by hand before its
    // block is released. If either block is missing, the rows stay in the model's order.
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
        // Equal rows give 0 in both directions, so they keep their earlier order even when
        // descending. Sign holds the order to -1, 0 or 1, which can be negated without overflow.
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
    // Copied out first: InsertChildren may move the row block and leave r dangling.
    const int32_t key = r.m_Key;
    const int32_t depth = r.m_Depth;
    const uint32_t mask = r.m_LastChildMask;
    InsertChildren(key, SaturateToInt32(int64_t(depth) + 1), uint32_t(row) + 1, mask);
    UpdateVisibleRows();
    UpdateScrollBar();
}

// With depths 0, 1, 2, 1, 0, collapsing row 0 stops at end 4 and removes 3 rows. A selection on
// row 2 moves to the folder, one on row 4 becomes 1. m_Selection is set directly here, so the
// parent gets no NotifyParent(1).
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
    // The list is shorter now, so a position past its new end is pulled back.
    if (m_Scroll > GetMaximumScroll())
        SetScroll(GetMaximumScroll());
    UpdateScrollBar();
}

// New rows appear below the current one and the count is read again each time, so the loop reaches
// nested folders too.
void CJListBox::ExpandAll()
{
    for (uint32_t row = 0; row < m_Rows.GetCount(); ++row)
        if (m_Rows[row].m_HasChildren && !m_Rows[row].m_Expanded)
            Expand(int32_t(row));
}

// Collapsing a row removes its open descendants with it. In a tree with a root row only that row
// remains.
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
    // Room for four indents and an icon: an indent of 10 and an icon of 16 add 56.
    if (m_HasFolders)
        m_Widest += uint32_t(4 * GetIndentWidth() + GetIconWidth());
}

// A linear search of the rows on show; an item in a closed folder gives -1.
int32_t CJListBox::IndexOfKey(int32_t key) const
{
    for (uint32_t row = 0; row < m_Rows.GetCount(); ++row)
        if (m_Rows[row].m_Key == key)
            return int32_t(row);
    return -1;
}

// Opens the ancestors of the key, not the key itself. If 9 lies in 5, 5 in 2, and only 2 has a
// row, the path is 5, 2; read backwards, opening 2 gives 5 its row, and opening 5 gives 9 its row.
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
    // The bound ends the walk even if the parents form a loop that misses the root.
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
        // Looked up at each step, since this row may exist only because the previous one was
        // opened. A root without a row is passed over.
        const int32_t row = IndexOfKey(path[i]);
        if (row >= 0)
            Expand(row);
    }
}

bool CJListBox::IsRowEnabled(uint32_t row)
{
    return row < m_Rows.GetCount() && m_pModel && m_pModel->IsEntryEnabled(m_Rows[row].m_Key);
}

// The start row itself counts. A start outside the rows, such as -1 from an empty list, gives -1.
int32_t CJListBox::EnabledRowFrom(int32_t row, bool forward)
{
    const int64_t count = m_Rows.GetCount();
    for (int64_t r = row; r >= 0 && r < count; r += forward ? 1 : -1)
        if (IsRowEnabled(uint32_t(r)))
            return int32_t(r);
    return -1;
}

// An index out of range clears the selection, while a disabled row leaves everything as it was.
// The parent hears of it only if the row changed and quiet is false.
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
        // Scrolls just far enough. With row height 20, inner height 100 and scroll 40, row 7 has
        // top 140 and y 100; it ends at 120, so the target becomes 60 and the row is the last in
        // view.
        if (y < 0)
            SetScrollTarget(SaturateToInt32(top));
        else if (inner != 0 && y + rowHeight > inner)
            SetScrollTarget(SaturateToInt32(y + rowHeight + m_Scroll - inner));
    }
    // With fewer than two rows in view the box jumps straight to the target.
    if (m_VisibleRows < 2)
        SetScroll(m_ScrollTarget);
    if (previous != m_Selection && !quiet)
        NotifyParent(1);
}

void CJListBox::SelectKey(int32_t key, bool quiet)
{
    int32_t row = IndexOfKey(key);
    // -1 stands for no selection and needs no search. A key that has no row even after its path is
    // opened also clears the selection.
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

// The text becomes empty when there is no such row or no model.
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
