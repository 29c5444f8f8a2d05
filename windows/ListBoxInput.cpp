/*
 * Turns keys, typed text, drags, wheel turns and tool tip requests into changes of a list box's
 * selection, scroll position and open folders. A key goes to CJWindow first, then to the folder
 * commands, then to MoveSelection, which passes what is no movement key to TypeKey. TypeKey
 * gathers characters in m_TypeAhead and looks for them in the rows on show, then in the whole
 * named list, where a hit may need folders opened before it has a row. Movement keys and searches
 * both finish in SelectIndex, which scrolls to the row if needed and tells the parent.
 */
#include "windows/ListBox.h"

#include "graphics/text/Font.h"
#include "objects/lists/ListInterface.h"
#include "platform/Clock.h"
#include "runtime/strings/TextHelpers.h"
#include "windows/ChildWalk.h"
#include "windows/Header.h"
#include "windows/Sounds.h"

#include <algorithm>

namespace {

constexpr uint32_t kKeyExpandAll = '*';
constexpr uint32_t kKeyExpand = '+';
constexpr uint32_t kKeyCollapse = '-';
constexpr uint32_t kKeySlash = '/';

// Shared by all list boxes; only CDragSwitchOff changes it, for the length of one base MouseDown
// call.
bool g_ListDragSwitchedOff = false;

// Where the last '/' or '\' of a name is; -1.
int LastSeparator(const CStr& name)
{
    const unsigned length = name.GetLength();
    // An empty name has no last index: length - 1 would wrap to the largest unsigned value.
    if (!length)
        return -1;
    return std::max(name.FindChar('/', length - 1, false), name.FindChar('\\', length - 1, false));
}

} // namespace

bool IsListDragSwitchedOff() { return g_ListDragSwitchedOff; }

// Keys.

bool CJListBox::KeyPressed(uint32_t key)
{
    {
        CWindowDispatchScope scope;
        // The base handler may end this window, so IsWindowGone is asked before any member is
        // read.
        if (CJWindow::KeyPressed(key) || IsWindowGone(this))
            return true;
    }
    // With folders these keys are commands, so '+', '-', '*' and '/' do not reach the type-ahead.
    // They count as handled even when there is nothing to open or close.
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
    // 64 bits wide, so that selection + visible cannot overflow.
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
    // The target row may be disabled; the search then runs back towards the old selection, so a
    // page never moves further than the visible rows. With selection 12 and 10 visible rows it
    // starts at row 2 and goes down the list. Page down mirrors this.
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
        // Without typed text Tab is reported as unhandled. With it, the key time is renewed so
        // that the text does not expire while the user steps through the matches.
        if (m_TypeAhead.IsEmpty())
            return false;
        m_LastKeyTime = PlatformTickCount();
        FindNext();
        return true;
    // Completes the typed text to the next '/' of the selected item, and TypeKey then adds the '/'
    // itself. With "ma" typed and "maps/city" selected, the slash is found at 4, the text becomes
    // "maps" and then "maps/". The new key time keeps TypeKey from dropping the completed text as
    // too old.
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
    // A row of -1 means that there is no enabled row that way: the selection stays, but the key is
    // still handled and the typed text dropped.
    if (row >= 0)
        SelectIndex(row, false);
    m_TypeAhead.Empty();
    return true;
}

// With "ar" typed and the rows "Bar", "Arms" (a folder) and "Area", the third wins at once with
// offset 0. Without it "Bar" is selected with offset 1, ahead of the folder. m_MatchOffset is
// where the text begins in the row.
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
        // Both fallbacks are taken, so another folder cannot change the result and its text is not
        // fetched.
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

// Goes through the list by key, not by row, so it also finds items inside closed folders. Only the
// part after the last separator is compared, and m_MatchOffset counts from there: in "stone/wall"
// the part starts at 6, and "al" matches at 1.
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
        // Opening the path inserts rows, so the index is looked up again afterwards.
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

// Starts one past the selected key and does not wrap: after the last match it returns false and
// the selection stays.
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
    // Expiry comes before hadText is read, so a key after a long pause starts a new text.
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
    // A character that leads nowhere is taken off again: after "ma", a 'z' without a match leaves
    // "ma", and typing can go on from there.
    if (hadText) {
        m_TypeAhead.Delete(m_TypeAhead.GetLength() - 1, 1);
        if (m_ErrorSound)
            RequestSound(kSoundError);
    }
    return true;
}

// Pointer.

namespace {

// Restores the saved value instead of false, so nested uses do not switch dragging back on too
// early.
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

// Returns false only for buttons other than 0. claimed is set only when the base took the press
// and this window still exists; otherwise the press toggles the selected folder and the parent
// gets NotifyParent(0).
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
    // Not to be used after Expand or Collapse: inserting rows may move the whole block.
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

// Bit 0 of buttons must be set and the point inside the visible part; other drags, and those
// during ClaimMouseDown's base call, go to CJWindow.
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
    // With scroll 40, point.y 130, GetScrollY() 0, layout unit 2 and top 100 this gives 68; at row
    // height 20 that is row 3.
    const int64_t y = int64_t(m_Scroll) + point.y + GetScrollY() - GetLayoutUnit() - m_ScreenRect.top;
    // Division rounds towards zero, so without this test a point just above the list would select
    // row 0.
    if (y < 0)
        return;
    const int64_t row = y / rowHeight;
    if (row < int64_t(m_Rows.GetCount()))
        SelectIndex(int32_t(row), false);
}

bool CJListBox::MouseWheel(int32_t notches, CIntPoint)
{
    // With fewer than two rows in view the wheel steps the selection like the arrow keys instead
    // of scrolling.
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

// Prefers the list's own text for the item. Failing that, it shows the row's text, or the field
// under the pointer, but only if it is too wide for its space.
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
    // A model key need not be an index of the list, so it is checked first.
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
    // A column 100 wide with a text margin of 4 leaves 92 for the text.
    const int64_t space = split ? int64_t(m_pHeader->GetColumnWidth(column)) - 2 * int64_t(m_pHeader->GetTextMargin())
                                : int64_t(GetWidth()) - 2 * int64_t(margin);
    if (text.IsEmpty() || int64_t(m_pFont->GetTextWidth(text)) <= space)
        return CJWindow::ShowToolTip(point);
    const int64_t x = int64_t(m_ScreenRect.left) + columnLeft + margin;
    // Puts the tip over the row: top 100, margin 2, row 3, row height 20 and scroll 40 give 124.
    const int64_t y = int64_t(m_ScreenRect.top) + (int64_t(margin) + int64_t(row) * rowHeight - m_Scroll) + 2;
    SetToolTipAt(this, text.ToNarrowText().GetText(), SaturateToInt32(x), SaturateToInt32(y));
    return true;
}
