/*
 * Paints the list through a retained drawing. DrawItems puts what the picture depends on into a
 * key and replays the stored picture if it can; otherwise DrawRows paints the bevel, the
 * selection, the type-ahead mark and the shown rows, calling the virtual item, icon and branch
 * routines for each row. A new input to the picture must therefore also go into AddItemsToKey, or
 * an outdated picture could be replayed. The child windows draw after the rows, and the smooth
 * scroll then advances one step for the next drawing.
 */
#include "windows/ListBox.h"

#include "blit/NormalBlitType.h"
#include "blit/TransparentMaskBlitType.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/RetainedDrawing.h"
#include "graphics/text/Font.h"
#include "objects/libraries/FrameLibrary.h"
#include "platform/Clock.h"
#include "windows/Bevel.h"
#include "windows/ChildWalk.h"
#include "windows/DimmedLook.h"
#include "windows/Header.h"
#include "windows/NarrowedClip.h"
#include "windows/ScrollBar.h"

#include <algorithm>
#include <optional>

namespace {

// Tested against the running tick count, this bit is clear for eight counts and set for the next
// eight: counts 8 to 15 show the caret, 16 to 23 hide it.
constexpr uint32_t kTickCaretBit = 8;

// The order must match EIcon, whose values index both this array and the looked-up frames.
const char* const kIconNames[3] = {"Folder Open Icon", "Folder Closed Icon", "File Icon"};
enum EIcon : int32_t
{
    kIconOpenFolder,
    kIconClosedFolder,
    kIconFile,
};

} // namespace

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
            // Cleared first, so that a missing library or name leaves null and not a frame from
            // the previous libraries. GetIconWidth and DrawIconCentred both skip null.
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

// Drawing.

void CJListBox::Draw(CFrameInterface* frame) { DrawItems(frame, m_BevelStyle); }

void CJListBox::DrawItems(CFrameInterface* frame, int32_t bevelStyle)
{
    // Lives until the function returns, so a disabled list's rows and its child windows are both
    // drawn under it.
    std::optional<CDimmedLook> dimmed;
    if (!IsEnabledWithParent())
        dimmed.emplace();
    // Expired before the key is built, so the mark disappears in this same drawing.
    if (GetRow(m_Selection) && m_TypeAhead.IsNotEmpty() &&
        PlatformTickCount() - m_LastKeyTime > kTypeAheadMilliseconds)
        m_TypeAhead.Empty();
    // The type-ahead's caret blinks on a single-line list.
    const bool caret = m_TypeAhead.IsNotEmpty() && m_SingleLine && m_Focused && m_VisibleRows == 1 &&
                       IsEnabledWithParent() && (PlatformTickCount() & kTickCaretBit);
    {
        // The rows come out the same frame after frame while what they show, the
        // selection, the scroll and the look stay.
        CRetainedDraw retained(frame, GetRetainedDrawing(kRetainedContent));
        // The caret goes into the key because it changes with time alone. The enclosing braces end
        // the retained drawing before the children draw.
        AddItemsToKey(retained.Key(), bevelStyle, caret);
        if (!retained.Replay())
            DrawRows(frame, bevelStyle, caret);
    }
    {
        CWindowDispatchScope scope;
        CJWindow::Draw(frame);
        // Drawing the children may destroy this list. After that no member may be touched, so
        // ScrollStep below must not be reached.
        if (IsWindowGone(this))
            return;
    }
    // Done last: this drawing used the old m_Scroll, and the changed value alters the key, so the
    // next drawing paints the rows again.
    ScrollStep();
}

void CJListBox::AddItemsToKey(CDrawKey& key, int32_t bevelStyle, bool caret)
{
    // The look holds the highlight, focus and select colours.
    AddLookToKey(key);
    // Values from virtual getters are added as results, so an override that answers differently
    // also changes the key. m_ScreenRect is here because DrawSelectionBar uses its origin to cut
    // out the scroll bar.
    key << bevelStyle << caret << m_DrawBevel << m_SingleLine << m_NoIcons << m_HasFolders << m_AllFolders
        << m_FirstBranchStyle << m_DepthOffset << m_RowSpacing << GetListMargin() << GetRowHeight() << GetIndentWidth()
        << GetIconWidth() << GetInnerHeight() << m_Scroll << m_Selection << m_VisibleRows << m_Rows.GetCount()
        << m_ScreenRect << m_TypeAhead << m_MatchOffset << (m_pScrollBar != nullptr);
    // The mark is measured on the selected row's text, and that row may be scrolled out of the
    // range covered by the loop below.
    if (m_TypeAhead.IsNotEmpty() && GetRow(m_Selection))
        key << RowText(uint32_t(m_Selection));
    if (m_pScrollBar)
        key << m_pScrollBar->GetRect();
    const uint32_t columns = m_pHeader ? m_pHeader->GetColumnCount() : 0;
    key << columns;
    // The same test as in DrawItemText: with one column or none the text is drawn whole, and the
    // header's measurements do not matter.
    if (columns > 1) {
        key << m_pHeader->GetTextMargin();
        for (uint32_t c = 0; c < columns; ++c) {
            const CHeaderColumn& column = *m_pHeader->GetColumn(int32_t(c));
            key << column.m_Left << column.m_Width << column.m_Justification << column.m_DigitsColumn;
        }
    }
    int64_t first = 0;
    int64_t last = 0;
    ShownRows(first, last);
    CStr text;
    for (int64_t r = first; r < last; ++r) {
        const CListRow& row = m_Rows[uint32_t(r)];
        GetItemText(text, int32_t(r));
        // The depth of the row above is included because DrawRows chooses the first-branch shape
        // by it, and for the top shown row that neighbour lies outside this loop.
        key << text << row.m_Depth << row.m_HasChildren << row.m_Expanded << row.m_LastChildMask
            << (!m_pModel || m_pModel->IsEntryEnabled(row.m_Key)) << (r > 0 ? m_Rows[uint32_t(r - 1)].m_Depth : -1);
    }
}

void CJListBox::ShownRows(int64_t& first, int64_t& last)
{
    const int32_t rowHeight = GetRowHeight();
    // An empty range is the answer for an empty list or a row height of 0, which would otherwise
    // be divided by below.
    first = last = 0;
    if (rowHeight <= 0 || !m_Rows.GetCount())
        return;
    // The start rounds down and the end rounds up, to take in partly visible rows. With rows of
    // 16, a scroll of 20 and an inner height of 100, first is 1 and last is 135 / 16 = 8, so rows
    // 1 to 7 are drawn.
    first = std::max<int64_t>(m_Scroll, 0) / rowHeight;
    last = std::min<int64_t>(m_Rows.GetCount(), (int64_t(m_Scroll) + GetInnerHeight() + rowHeight - 1) / rowHeight);
}

void CJListBox::DrawRows(CFrameInterface* frame, int32_t bevelStyle, bool caret)
{
    if (m_DrawBevel)
        DrawBevel(m_pFont, frame, CIntRect{0, 0, m_ContentWidth, m_ContentHeight}, m_HighlightColor, m_FocusColor,
                  bevelStyle, kBevelAllSides, false);
    const bool plain = m_SingleLine || m_NoIcons;
    const int32_t indentWidth = plain ? 0 : GetIndentWidth();
    // Without folders no icon space is kept, so the text of a flat list starts right at the
    // margin.
    const int32_t iconWidth = plain || !m_HasFolders ? 0 : GetIconWidth();
    const int32_t margin = GetListMargin();
    const int32_t rowHeight = GetRowHeight();
    const uint32_t count = m_Rows.GetCount();

    if (const CListRow* selected = GetRow(m_Selection)) {
        // Computed in 64 bits, as row times height can exceed 32. The selected row may be scrolled
        // out of view, which makes y negative or larger than the window.
        const int32_t y = SaturateToInt32(int64_t(margin) + int64_t(m_Selection) * rowHeight - m_Scroll);
        if (m_VisibleRows > 1 || count == 1)
            DrawSelectionBar(frame, y);
        if (m_TypeAhead.IsNotEmpty() && m_pFont) {
            const CStr text = RowText(uint32_t(m_Selection));
            const unsigned typed = m_TypeAhead.GetLength();
            // The box covers just the matched letters: with a match offset of 4 and three typed
            // characters it starts after characters 0 to 3 and ends after character 6. It is
            // filled before the rows are drawn, so the text lands on top.
            const int64_t x = int64_t(margin) + iconWidth + int64_t(selected->m_Depth) * indentWidth +
                              m_pFont->GetTextWidth(text.Mid(0, unsigned(m_MatchOffset)));
            const int64_t right = x + m_pFont->GetTextWidth(text.Mid(unsigned(m_MatchOffset), typed));
            frame->FillRect(CIntRect{SaturateToInt32(x), y, SaturateToInt32(right), SaturateToInt32(int64_t(y) + rowHeight)},
                            m_HighlightColor);
            // The caret is only on when a single row is visible, so the line can span the window's
            // height instead of one row's.
            if (caret)
                frame->DrawLine(SaturateToInt32(right), 1, SaturateToInt32(right), m_ContentHeight - 2,
                                m_HighlightColor);
        }
    }

    int64_t first = 0;
    int64_t last = 0;
    ShownRows(first, last);
    if (first < last) {
        const int64_t inner = GetInnerHeight();
        const bool tree = m_HasFolders && !plain;
        // ShownRows includes rows that are cut off at the top or bottom; this clip keeps them out
        // of the margins.
        const CNarrowedClip clip(frame, CIntRect{0, margin, m_ContentWidth, SaturateToInt32(int64_t(margin) + inner)});
        for (int64_t r = first; r < last; ++r) {
            const CListRow& row = m_Rows[uint32_t(r)];
            const int32_t y = SaturateToInt32(int64_t(margin) + r * rowHeight - m_Scroll);
            const int64_t depth = int64_t(m_DepthOffset) + row.m_Depth;
            // With an indent of 16, icons 12 wide and no depth offset, a row at depth 2 has its
            // text 44 pixels past the margin and its icon centred at 38.
            DrawItem(frame, margin, y, SaturateToInt32(int64_t(indentWidth) * depth + iconWidth), m_RowSpacing / 2,
                     int32_t(r));
            // DrawItem is virtual and calls the model, so the rows could change under it. The row
            // is checked again and fetched anew, because the earlier reference might no longer be
            // valid.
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
            // Without a depth offset, top-level rows have no lines, and level 1 takes the first
            // column. A row at depth 2 then has level 1 at the margin, level 2 one indent further,
            // and its icon in the column after that.
            const int32_t firstLevel = m_DepthOffset != 0 ? 0 : 1;
            const int32_t ownLevel = drawn.m_Depth;
            // The mask has 32 bits, and shifting by 32 or more would be undefined, so levels from
            // 32 on get no lines.
            for (int32_t level = firstLevel; level <= ownLevel && level < 32; ++level) {
                const int32_t x = SaturateToInt32(int64_t(margin) + int64_t(indentWidth) * (level - firstLevel));
                const uint32_t bit = 1u << level;
                if (level == ownLevel) {
                    // A set bit means no sibling follows at that level. For a row at depth 3 with
                    // mask binary 1010, level 1 stays blank, level 2 gets a passing line because
                    // its bit is clear, and level 3 ends in a last branch.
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
    // The blit type is shared, so its previous opacity is put back after the text; otherwise the
    // rows that follow a disabled one would be drawn faint too.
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
        // The text stops one pixel short of the scroll bar's left edge.
        const int32_t right = m_pScrollBar ? m_pScrollBar->GetRect().left - 1 : m_ContentWidth;
        const CNarrowedClip clip(frame, CIntRect{0, 0, right, m_ContentHeight});
        if (!clip.IsEmpty())
            m_pFont->DrawLine(frame, x, y, text, kJustifyLeft);
        return;
    }
    // For "a", TAB, "bc", TAB, "d" the fields start at 0, 2 and 5. A text with fewer fields leaves
    // the remaining columns blank, and fields beyond the last column are not drawn.
    unsigned start = 0;
    for (uint32_t column = 0; column < m_pHeader->GetColumnCount(); ++column) {
        const int tab = text.FindChar('\t', start);
        const CStr field = tab < 0 ? text.Mid(start) : text.Mid(start, unsigned(tab) - start);
        const CHeaderColumn& c = *m_pHeader->GetColumn(int32_t(column));
        const int64_t left = int64_t(x) + c.m_Left;
        // The anchor depends on the justification: for a column at 100, 80 wide with a text margin
        // of 4, it is 104 for left, 140 for centre and 176 for right.
        int64_t textX = left + m_pHeader->GetTextMargin();
        if (c.m_Justification == kJustifyCenter)
            textX = left + c.m_Width / 2;
        else if (c.m_Justification == kJustifyRight)
            textX = left + c.m_Width - m_pHeader->GetTextMargin();
        // Each field is clipped to its own column, so a long one cannot run into the next.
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
    // The upright runs from the row's top to its middle and turns right there, with nothing below.
    // Masking with ~1 drops an odd pixel, so an indent of 17 ends at x + 16, twice the 8 of the
    // upright.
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
    // Starts at the middle, leaving the upper half of the row empty.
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
    // Runs the full row height, odd pixel included, to meet the line in the row below.
    frame->DrawLine(cx, y, cx, y + GetRowHeight(), m_LineColor);
}

namespace {

// The point is the icon's centre: an icon 11 wide starts at x - 5. A null icon draws nothing.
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

// DrawRows uses this for rows without children, unless m_AllFolders gives them the open folder.
void CJListBox::DrawFileIcon(CFrameInterface* frame, int32_t x, int32_t y)
{
    DrawIconCentred(frame, Icon(kIconFile), x, y);
}
