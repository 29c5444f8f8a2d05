#pragma once

#include "objects/lists/VirtualArray.h"
#include "windows/JWindow.h"
#include "windows/ListRows.h"

class CDrawKey;
class CFolderTreeInterface;
class CJHeader;
class CJScrollBar;
class CListInterface;

// Which items of a list box's model become rows. Keys below the named list's count
// are asked with AcceptListItem, other keys with their path.
class CListBoxFilter
{
public:
    virtual ~CListBoxFilter() = default;
    virtual bool AcceptListItem(CListInterface* list, int32_t key) = 0;
    virtual bool AcceptPath(const CStr& path) = 0;
};

// Decides the order of two rows when a list sorts: negative, zero or positive, like a
// string comparison (the texts are the sort fields, leading blanks skipped).
using ListCompareFunction = int32_t (*)(int32_t sortColumn, const CStr& first, const CStr& second,
                                        CFolderTreeInterface* model, int32_t firstKey, int32_t secondKey);

// The toolkit's list: a bevelled window that shows the items of a model one per row
// and selects one with the mouse, the arrow and page keys, or by typing the start of
// an item's text. Items with children show folder icons and tree lines and can be
// expanded and collapsed; the rows are the expanded part of the tree. The rows scroll
// smoothly with the list's own vertical scroll bar, and with a header of more than one
// column the row text is split into its columns at TABs. Its model and rows are in
// ListBoxRows.cpp, its drawing in ListBoxDrawing.cpp, keys, pointer and tool tips in
// ListBoxInput.cpp.
class CJListBox : public CJWindow
{
public:
    // Over the items of a named list (flat), or over a model, flat or as a tree. The
    // width limit is widthUnits layout units; sorted 1 sorts siblings as they are
    // inserted.
    CJListBox(CJWindow* parent, CListInterface* list, CListBoxFilter* filter, uint32_t widthUnits, int32_t sorted);
    CJListBox(CJWindow* parent, CFolderTreeInterface* model, CListBoxFilter* filter, uint32_t widthUnits,
              int32_t sorted, bool asTree);
    ~CJListBox() override;

    // Drawing and items.
    virtual void DrawItems(CFrameInterface* frame, int32_t bevelStyle);
    // -1 without a selection.
    virtual int32_t GetSelectedKey();
    virtual void GetSelectedText(CStr& text);
    virtual int32_t GetChoice() { return GetSelectedKey(); }
    // A key without a row has the path to it expanded first; -1 (or a key that never
    // gets a row) selects nothing.
    virtual void SelectKey(int32_t key, bool quiet);
    virtual void DrawItem(CFrameInterface* frame, int32_t x, int32_t y, int32_t xOffset, int32_t yOffset,
                          int32_t row);
    virtual void DrawItemText(CFrameInterface* frame, int32_t x, int32_t y, const CStr& text);
    // Empty for row -1.
    virtual void GetItemText(CStr& text, int32_t row);
    virtual int32_t GetRowHeight();
    virtual int32_t GetRowSpacing() { return m_RowSpacing; }
    virtual int32_t GetIndentWidth();
    virtual void Expand(int32_t row);
    virtual void DrawLastBranch(CFrameInterface* frame, int32_t x, int32_t y, int32_t level, uint32_t flags);
    virtual void DrawFirstBranch(CFrameInterface* frame, int32_t x, int32_t y, int32_t level, uint32_t flags);
    virtual void DrawMiddleBranch(CFrameInterface* frame, int32_t x, int32_t y, int32_t level, uint32_t flags);
    virtual void DrawPassingLine(CFrameInterface* frame, int32_t x, int32_t y, int32_t level, uint32_t flags);
    virtual void DrawSelectionBar(CFrameInterface* frame, int32_t y);
    virtual void DrawOpenFolderIcon(CFrameInterface* frame, int32_t x, int32_t y);
    virtual void DrawClosedFolderIcon(CFrameInterface* frame, int32_t x, int32_t y);
    virtual void DrawFileIcon(CFrameInterface* frame, int32_t x, int32_t y);
    virtual int32_t GetIconWidth();
    // A new vertical bar with the list as its parent.
    virtual CJScrollBar* CreateScrollBar();

    void Draw(CFrameInterface* frame) override;
    bool ClaimMouseDown(int32_t button, CIntPoint point, bool& claimed) override;
    bool MouseDown(int32_t button, CIntPoint point) override;
    bool Drag(CIntPoint point, CIntPoint delta, uint32_t buttons, CSequence*& cursor) override;
    bool MouseWheel(int32_t notches, CIntPoint point) override;
    bool KeyPressed(uint32_t key) override;
    void OnChildNotify(CJWindow* child, int32_t code) override;
    void SetRect(const CIntRect& rect) override;
    bool ShowToolTip(CIntPoint point) override;

    // Model and rows.
    void SetNamedList(CListInterface* list, CListBoxFilter* filter);
    void SetModel(CFolderTreeInterface* model, CListBoxFilter* filter, bool asTree);
    CFolderTreeInterface* GetModel() const { return m_pModel; }
    CListBoxFilter* GetFilter() const { return m_pFilter; }
    void SetFilter(CListBoxFilter* filter) { m_pFilter = filter; }
    uint32_t GetRowCount() const { return m_Rows.GetCount(); }
    // Null for a row that does not exist.
    const CListRow* GetRow(int32_t row) const;
    int32_t IndexOfKey(int32_t key) const;
    void SelectIndex(int32_t row, bool quiet);
    int32_t GetSelection() const { return m_Selection; }
    void Collapse(int32_t row);
    void ExpandAll();
    void CollapseAll();
    // Expands the rows down to the key's parent; stops at the root.
    void ExpandPathTo(int32_t key);
    void MeasureWidest();
    uint32_t GetWidest() const { return m_Widest; }
    bool HasFolders() const { return m_HasFolders; }

    // Layout.
    void SetVisibleRows(uint32_t rows);
    uint32_t GetVisibleRows() const { return m_VisibleRows; }
    uint32_t GetFittingRows() const { return m_FittingRows; }
    void FitWidth();
    void CenterSelection();
    int32_t GetListMargin() const { return GetLayoutUnit() + 1; }
    // The height inside the margins; 0 when the list is lower than both.
    int32_t GetInnerHeight() const;
    int32_t GetMaximumScroll();
    uint32_t GetWidthLimit() const { return m_WidthLimit; }

    // Scrolling.
    void SetScrollTarget(int32_t y);
    void SetScroll(int32_t y);
    // One step of the smooth scroll toward the target (every drawing makes one).
    void ScrollStep();
    int32_t GetScroll() const { return m_Scroll; }
    int32_t GetScrollTarget() const { return m_ScrollTarget; }
    void UpdateScrollBar();
    CJScrollBar* GetScrollBar() const { return m_pScrollBar; }
    // The row under a screen point is selected (notifying).
    void SelectAt(CIntPoint point);

    // Type-ahead.
    bool TypeKey(uint32_t code);
    // Continues the search in the named list after the selected key.
    bool FindNext();
    void ClearTypeAhead() { m_TypeAhead.Empty(); }
    const CStr& GetTypeAhead() const { return m_TypeAhead; }
    int32_t GetMatchOffset() const { return m_MatchOffset; }

    // The header column under a screen point, with its left; 0 at x 0 without a header
    // of more than one column.
    int32_t ColumnAt(CIntPoint point, int32_t& left);

    // Options.
    void SetSorted(int32_t sorted) { m_Sorted = sorted; }
    int32_t GetSorted() const { return m_Sorted; }
    void SetSingleLine(bool on) { m_SingleLine = on; }
    bool IsSingleLine() const { return m_SingleLine; }
    void SetNoIcons(bool on) { m_NoIcons = on; }
    void SetAutoLayout(bool on) { m_AutoLayout = on; }
    void SetDepthOffset(int32_t offset) { m_DepthOffset = offset; }
    void SetRowSpacing(int32_t spacing) { m_RowSpacing = spacing; }
    void SetFirstBranchStyle(bool on) { m_FirstBranchStyle = on; }
    void SetAllFolders(bool on) { m_AllFolders = on; }
    void SetCompareFunction(ListCompareFunction compare) { m_CompareFunction = compare; }
    // The header is not owned; the list forgets it when it goes.
    void SetHeader(CJHeader* header);
    CJHeader* GetHeader() const { return m_pHeader; }
    void SetToolTips(bool on) { m_ToolTips = on; }
    void SetDrawBevel(bool on) { m_DrawBevel = on; }
    void SetNoScrollBar(bool on) { m_NoScrollBar = on; }
    void SetErrorSound(bool on) { m_ErrorSound = on; }
    void SetBevelStyle(int32_t style) { m_BevelStyle = style; }
    int32_t GetBevelStyle() const { return m_BevelStyle; }

protected:
    // Inserts the shown and accepted children of the parent at the row; their count.
    uint32_t InsertChildren(int32_t parentKey, int32_t depth, uint32_t atRow, uint32_t parentMask);
    void SortRows(uint32_t first, uint32_t count);
    void EnsureScrollBar();
    void RemoveScrollBar();
    void UpdateVisibleRows();
    bool IsRowEnabled(uint32_t row);
    // The first enabled row at or after the row, or at or before it; -1.
    int32_t EnabledRowFrom(int32_t row, bool forward);
    // Selects the first item of the named list from the key on whose file-name part
    // holds the typed text and that gets a row; false when none does.
    bool SearchNamedList(int32_t startKey);
    CStr RowText(uint32_t row);

    CListRowArray m_Rows;
    int32_t m_Selection = -1;
    int32_t m_Scroll = 0;
    int32_t m_ScrollTarget = 0;
    uint32_t m_VisibleRows = 1;
    uint32_t m_FittingRows = 1;
    int32_t m_Sorted = 0;
    CFolderTreeInterface* m_pModel = nullptr;
    uint32_t m_Widest = 0;
    CListBoxFilter* m_pFilter = nullptr;
    CStr m_TypeAhead;
    int32_t m_MatchOffset = 0;
    uint32_t m_LastKeyTime = 0;
    uint32_t m_WidthLimit = 0;
    bool m_SingleLine = false;
    bool m_NoIcons = false;
    bool m_AutoLayout = false;
    bool m_HasFolders = false;
    int32_t m_DepthOffset = 0;
    int32_t m_RowSpacing = 0;
    bool m_FirstBranchStyle = false;
    bool m_AllFolders = false;
    ListCompareFunction m_CompareFunction = nullptr;
    CJHeader* m_pHeader = nullptr;
    CJScrollBar* m_pScrollBar = nullptr;
    CVirtualArray m_PlainModel;
    bool m_ToolTips = true;
    bool m_DrawBevel = true;
    bool m_NoScrollBar = false;
    bool m_ErrorSound = true;
    int32_t m_BevelStyle = 0;

private:
    // The type-ahead is forgotten this long after the last typed key.
    static constexpr uint32_t kTypeAheadMilliseconds = 2000;

    // Field i of a TAB-separated text; the last field when there are fewer.
    static CStr TabField(const CStr& text, uint32_t field);

    void Construct(uint32_t widthUnits, int32_t sorted);
    // What DrawRows draws depends on, for its retained drawing's key.
    void AddItemsToKey(CDrawKey& key, int32_t bevelStyle, bool caret);
    // The rows at least partly inside the margins: [first, last).
    void ShownRows(int64_t& first, int64_t& last);
    // The bevel, the selection bar, the type-ahead's mark and the shown rows.
    void DrawRows(CFrameInterface* frame, int32_t bevelStyle, bool caret);
    void SizeToRows();
    bool MoveSelection(uint32_t key);
    CFrame* Icon(int32_t which);
    bool SearchRows();
};

// One step of a smooth scroll: more than the jump limit away, to the limit short of
// the target; else 4 pixels nearer, or onto a target 4 pixels away or closer.
int32_t SmoothScrollStep(int32_t position, int32_t target, int32_t jumpLimit);

// Keeps the window's own vertical bar at the window's height. A window without one
// takes the bar make(window) gives (none when it gives null) and docks it just right of
// itself: the window shrinks by the bar's width and grows back to take it in, keeping
// its outer size; its layout margin becomes 0 and its own layout is off meanwhile.
// True when a new bar was docked.
bool DockScrollBar(CJWindow* window, CJScrollBar*& bar, bool& autoLayout, CJScrollBar* (*make)(CJWindow*));

// While set, list boxes and grids take no pointer drags (their claim routine passes
// the press to their children first).
bool IsListDragSwitchedOff();
