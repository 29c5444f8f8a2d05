#pragma once

#include "runtime/strings/GrowArray.h"
#include "windows/JWindow.h"

class CCallback;

// One column of a header: where it lies, how wide it is, its title and how the text
// below it sorts and aligns.
struct CHeaderColumn : CEngineAllocated
{
    int32_t m_Left = 0;
    int32_t m_Width = 1;
    // Width / header width when the column was added.
    float m_WidthFraction = 0.0f;
    CStr m_Title;
    CFont* m_pFont = nullptr;
    // Drawn instead of the title when set (not owned).
    CFrame* m_pPicture = nullptr;
    bool m_Resizable = true;
    // List text in this column is drawn in cells as wide as a digit.
    bool m_DigitsColumn = false;
    int32_t m_Justification = 0;
    // 0: the column sorts numerically.
    int32_t m_Alphabetic = 1;
    // 1: the sort order of the column is reversed.
    int32_t m_Descending = 0;
};

// A row of column titles above a list or a grid. It owns the column layout: a divider
// at each column's right edge resizes the column when dragged, and a click on a title
// makes that column the sort column (a second click reverses its order). Changes are
// told to the parent and to two callbacks.
//
// Lists and grids that read the columns register the pointer they keep to the header
// (Watch), and the header clears it when it goes, so either side may be destroyed
// first.
class CJHeader : public CJWindow
{
public:
    explicit CJHeader(CJWindow* parent);
    ~CJHeader() override;

    void Draw(CFrameInterface* frame) override;
    bool MouseUp(int32_t button, CIntPoint point) override;
    bool Drag(CIntPoint point, CIntPoint delta, uint32_t buttons, CSequence*& cursor) override;
    void CancelDrag(uint32_t buttons) override;
    CSequence* GetCursor(CIntPoint point) override;

    // Appends a column: left of the previous column's right edge, resizable, no
    // picture; a null font is the header's.
    void AddColumn(const char* title, int32_t width, CFont* font, int32_t justification, int32_t alphabetic,
                   int32_t descending);
    uint32_t GetColumnCount() const { return m_Columns.GetCount(); }
    // Null for a column that does not exist.
    const CHeaderColumn* GetColumn(int32_t column) const;
    // At least 1; the columns are laid out again, the parent is told twice (code 1)
    // and the columns-changed callback runs.
    void SetColumnWidth(int32_t column, int32_t width);
    void ResizeColumnBy(int32_t column, int32_t delta);
    // 0 for a column that does not exist.
    int32_t GetColumnWidth(int32_t column) const;
    int32_t GetColumnLeft(int32_t column) const;
    bool IsDigitsColumn(int32_t column) const;
    // Alphabetic 0; false for a column that does not exist.
    bool IsNumericColumn(int32_t column) const;
    int32_t GetSortDescending(int32_t column) const;
    void SetSortDescending(int32_t column, int32_t descending);
    void SetColumnTitle(int32_t column, const char* title);
    void SetColumnPicture(int32_t column, CFrame* picture);
    void SetColumnResizable(int32_t column, bool resizable);
    void SetDigitsColumn(int32_t column, bool digits);
    // The callback held so far is deleted.
    void SetColumnsChangedCallback(CCallback* callback);
    void SetSortChangedCallback(CCallback* callback);
    CCallback* GetColumnsChangedCallback() const { return m_pColumnsChangedCallback; }

    // Each column's left is the sum of the widths before it; with a fill width the last
    // column reaches it.
    void Relayout();
    // The first resizable column whose right edge is less than 4 pixels from x; -1.
    int32_t DividerAt(int32_t x) const;
    // The first column whose right end is at or after x; -1.
    int32_t ColumnAt(int32_t x) const;

    // 0: no fill.
    void SetFillWidth(uint32_t width) { m_FillWidth = width; }
    uint32_t GetFillWidth() const { return m_FillWidth; }
    // No resizing, no sorting clicks and no resize cursor.
    void SetLocked(bool locked) { m_Locked = locked; }
    bool IsLocked() const { return m_Locked; }
    int32_t GetSortColumn() const { return m_SortColumn; }
    void SetSortColumn(int32_t column) { m_SortColumn = column; }
    int32_t GetTextMargin() const { return m_TextMargin; }
    const CColor& GetHeaderLineColor() const { return m_HeaderLineColor; }
    int32_t GetDraggedDivider() const { return m_DraggedDivider; }
    int32_t GetPressedColumn() const { return m_PressedColumn; }

    // The pointer is set to null when the header is destroyed; Unwatch before the
    // pointer itself goes.
    void Watch(CJHeader** pointer);
    void Unwatch(CJHeader** pointer);

private:
    CHeaderColumn* ColumnAtIndex(int32_t column) const;
    // Runs the callback; false when the header is gone afterwards.
    bool RunCallback(CCallback* callback);

    CGrowArray<CHeaderColumn*> m_Columns;
    CColor m_HeaderLineColor;
    int32_t m_DraggedDivider = -1;
    uint32_t m_FillWidth = 0;
    int32_t m_TextMargin = 3;
    int32_t m_SortColumn = 0;
    bool m_StillOnColumn = false;
    bool m_ClickPending = false;
    bool m_Locked = false;
    int32_t m_PressedColumn = -1;
    CCallback* m_pSortChangedCallback = nullptr;
    CCallback* m_pColumnsChangedCallback = nullptr;
    CGrowArray<CJHeader**> m_Watchers;
};
