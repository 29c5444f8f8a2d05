#pragma once

#include "windows/JWindow.h"

class CDrawKey;
class CJHeader;
class CJScrollBar;

// An abstract window of equally high rows whose columns come from a header: it draws
// grid lines and the selected row, leaves each cell to its subclass, selects rows with
// the mouse and the keys, scrolls smoothly with the wheel, a middle-button drag or its
// own vertical scroll bar, and reports selection changes (code 1) and activation
// (code 0) to its parent.
//
// The header is not owned. It calls the grid back when its columns change; the grid
// takes that callback back when it goes first, and forgets the header when the header
// goes first.
class CGridWindow : public CJWindow
{
public:
    CGridWindow(CJWindow* parent, CJHeader* header);
    ~CGridWindow() override;

    virtual void OnColumnsChanged() {}
    // The frame is clipped to the cell.
    virtual void DrawCell(int32_t row, int32_t column, CFrameInterface* frame, const CIntRect& rowRect) = 0;
    virtual void DrawSelectedRow(int32_t row, CFrameInterface* frame, const CIntRect& rect);
    // Everything DrawCell and DrawSelectedRow draw for the row depends on besides what
    // the grid knows (the row's place and selection, the columns, the scroll, the
    // colours), for the key of the rows' retained drawing; false when the row cannot be
    // named that way, and the rows are drawn every frame.
    virtual bool AddRowToKey(int32_t, CDrawKey&) { return false; }
    virtual void OnSelectionChanged(int32_t) {}
    virtual void OnRowActivated(int32_t) {}
    // A new vertical bar with the grid as its parent.
    virtual CJScrollBar* CreateScrollBar();

    void Draw(CFrameInterface* frame) override;
    bool ClaimMouseDown(int32_t button, CIntPoint point, bool& claimed) override;
    bool Drag(CIntPoint point, CIntPoint delta, uint32_t buttons, CSequence*& cursor) override;
    bool MouseWheel(int32_t notches, CIntPoint point) override;
    bool KeyPressed(uint32_t key) override;
    void OnChildNotify(CJWindow* child, int32_t code) override;
    void SetRect(const CIntRect& rect) override;

    void SetRowCount(uint32_t count);
    uint32_t GetRowCount() const { return m_RowCount; }
    // 0 is taken as 1.
    void SetRowHeight(uint32_t height);
    uint32_t GetRowHeight() const { return m_RowHeight; }
    // A row other than -1 is held to the last row.
    void SelectRow(int32_t row, bool quiet);
    int32_t GetSelection() const { return m_Selection; }
    // -1 without rows or above the first.
    int32_t RowAt(CIntPoint point) const;

    void SetScrollTarget(int32_t y);
    int32_t GetScrollTarget() const { return m_ScrollTarget; }
    // The scroll offset and the bar's position; the target stays where it was.
    void SetScrollY(int32_t y);
    void ScrollIntoView(int32_t row);
    void Relayout();
    // Deletes the bar held so far; an external bar is the caller's to place and keep.
    void SetScrollBar(CJScrollBar* bar, bool external);
    void RemoveScrollBar();
    CJScrollBar* GetScrollBar() const { return m_pScrollBar; }
    bool IsScrollBarExternal() const { return m_ExternalScrollBar; }
    CJHeader* GetHeader() const { return m_pHeader; }
    uint32_t GetVisibleRows() const;

private:
    // The rows from first to last and the grid lines.
    void DrawRows(CFrameInterface* frame, const CIntRect& clip, const CIntRect& rowArea, int64_t first, int64_t last);
    void EnsureScrollBar();
    // The header's fill width: the grid's width without the bar, + 1.
    void FitHeader();
    int32_t RunColumnsChanged();

    CJHeader* m_pHeader;
    CColor m_GridLineColor;
    int32_t m_ScrollTarget = 0;
    uint32_t m_RowCount = 0;
    CJScrollBar* m_pScrollBar = nullptr;
    uint32_t m_RowHeight = 1;
    int32_t m_Selection = -1;
    bool m_ExternalScrollBar = false;
    bool m_AutoLayout = false;
};
