#pragma once

#include "graphics/frames/IntRect.h"

#include <cstdint>
#include <cstring>

// One 32 x 32 cell of a dirty grid: whether anything was drawn in it since it was last
// cleared, and the smallest rectangle inside it that was (cell-local, 0 to 32, max
// exclusive). The extents of a clean cell mean nothing.
struct CDirtyCell
{
    uint8_t m_Dirty;
    int8_t m_MinX;
    int8_t m_MinY;
    int8_t m_MaxX;
    int8_t m_MaxY;
};
static_assert(sizeof(CDirtyCell) == 5);

// The five bytes of a cell as one value (byte 0 the dirty byte, then min x, min y,
// max x, max y), so cells compare in one step.
inline uint64_t PackedCell(const CDirtyCell& cell)
{
    // Put together in registers: a 5-byte copy into a wider value would go through
    // memory and stall the load that follows.
    uint32_t low;
    std::memcpy(&low, &cell, 4);
    return low | (uint64_t(uint8_t(cell.m_MaxY)) << 32);
}

// The areas drawn into a back buffer, kept per cell of 32 x 32 pixels. A mark is
// clipped to the covered area, so the extents of a cell in the last column or row
// never reach past the area's edge.
class CDirtyRectGrid
{
public:
    CDirtyRectGrid();
    virtual ~CDirtyRectGrid();
    CDirtyRectGrid(const CDirtyRectGrid&) = delete;
    CDirtyRectGrid& operator=(const CDirtyRectGrid&) = delete;

    // Cells for the current size, every one clean with zero extents. Without memory the
    // grid has no cells (and marks nothing).
    void Rebuild();
    void Resize(int32_t width, int32_t height);

    // False outside the grid.
    bool IsDirty(int32_t column, int32_t row) const;
    // Null outside the grid. The cell's row is looked at by the next walk, in case the
    // caller makes the cell dirty.
    CDirtyCell* GetCell(int32_t column, int32_t row);
    const CDirtyCell* GetCell(int32_t column, int32_t row) const;

    // Every cell dirty with the whole cell as its extent.
    void MarkAll();
    void MarkPoint(int32_t x, int32_t y);
    // Widens the extents of every cell the rectangle (pixel coordinates) touches.
    void MarkRect(const CIntRect& rect);
    // The cell becomes dirty with at least these cell-local extents.
    static void Merge(CDirtyCell& cell, int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        if (!cell.m_Dirty) {
            cell = CDirtyCell{1, int8_t(left), int8_t(top), int8_t(right), int8_t(bottom)};
            return;
        }
        cell.m_MinX = cell.m_MinX < left ? cell.m_MinX : int8_t(left);
        cell.m_MinY = cell.m_MinY < top ? cell.m_MinY : int8_t(top);
        cell.m_MaxX = cell.m_MaxX > right ? cell.m_MaxX : int8_t(right);
        cell.m_MaxY = cell.m_MaxY > bottom ? cell.m_MaxY : int8_t(bottom);
    }
    // The cell becomes dirty with at least the extents of a dirty cell. Extents lie in
    // 0 to 32, so the four are compared at once, a byte each in one word.
    static void MergeDirty(CDirtyCell& cell, const CDirtyCell& extents)
    {
        if (!cell.m_Dirty) {
            cell = extents;
            return;
        }
        const uint32_t ours = ExtentWord(cell);
        const uint32_t theirs = ExtentWord(extents);
        // Per byte 0xff where ours >= theirs (no byte borrows from the next: each is
        // under 128), then the smaller of the minima and the larger of the maxima.
        const uint32_t atLeast = ((((ours | 0x80808080u) - theirs) & 0x80808080u) >> 7) * 0xffu;
        const uint32_t takeTheirs = atLeast ^ 0xffff0000u;
        const uint32_t merged = (theirs & takeTheirs) | (ours & ~takeTheirs);
        cell.m_MinX = int8_t(merged & 0xff);
        cell.m_MinY = int8_t((merged >> 8) & 0xff);
        cell.m_MaxX = int8_t((merged >> 16) & 0xff);
        cell.m_MaxY = int8_t(merged >> 24);
    }
    // Widens one cell by the extents of a dirty cell (a clean one marks nothing): a cell
    // known to lie in the grid (row-major index = row x columns + column), of a grid that
    // has cells.
    void MarkCellInside(int32_t index, int32_t row, int32_t column, const CDirtyCell& extents)
    {
        CDirtyCell& cell = m_pCells[index];
        // A whole cell holds every extent already, and a dirty cell lies in its row's
        // span: after a page's background most cells a drawing reaches are whole.
        if (!extents.m_Dirty || PackedCell(cell) == m_WholeCell)
            return;
        Widen(row, column, column);
        MergeDirty(cell, extents);
    }
    bool HasCells() const { return m_pCells != nullptr; }
    // Grids of equal size only.
    void CopyFrom(const CDirtyRectGrid& other);
    // The cells, sizes and spans of the two grids trade places.
    void Swap(CDirtyRectGrid& other);
    // A cell dirty in either is dirty here, with the extents of both.
    void MergeFrom(const CDirtyRectGrid& other);
    // Every cell clean; the extents stay as they are.
    void ClearAll();

    // Calls run(rect) for each run of dirty cells, row by row: a dirty cell opens a
    // rectangle, which takes in the cells to its right while the last one taken reaches
    // the cell's right edge and the next is dirty, starts at its left edge and has the
    // same vertical extent. A run never spans two cell rows and is never empty.
    template <typename Run>
    void ForEachRun(Run run) const;
    // Calls visit(column, row, cell) for each dirty cell, row by row.
    template <typename Visit>
    void ForEachDirtyCell(Visit visit) const;

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetColumns() const { return m_Columns; }
    int32_t GetRows() const { return m_Rows; }
    int32_t GetCellWidth() const { return m_CellWidth; }
    int32_t GetCellHeight() const { return m_CellHeight; }
    // Cell width and height as powers of two.
    int32_t GetCellShiftX() const { return m_ShiftX; }
    int32_t GetCellShiftY() const { return m_ShiftY; }

private:
    // Min x, min y, max x, max y, a byte each from the lowest.
    static uint32_t ExtentWord(const CDirtyCell& cell)
    {
        return uint32_t(uint8_t(cell.m_MinX)) | (uint32_t(uint8_t(cell.m_MinY)) << 8) |
               (uint32_t(uint8_t(cell.m_MaxX)) << 16) | (uint32_t(uint8_t(cell.m_MaxY)) << 24);
    }
    bool IsSameShape(const CDirtyRectGrid& other) const
    {
        return m_pCells && other.m_pCells && m_Columns == other.m_Columns && m_Rows == other.m_Rows;
    }

    // The columns of one cell row that may hold dirty cells; none when first > last.
    struct CColumnSpan
    {
        int32_t m_First;
        int32_t m_Last;
    };

    void Free();
    void Widen(int32_t row, int32_t first, int32_t last)
    {
        CColumnSpan& span = m_pSpans[row];
        span.m_First = first < span.m_First ? first : span.m_First;
        span.m_Last = last > span.m_Last ? last : span.m_Last;
    }
    void Forget(int32_t row) { m_pSpans[row] = CColumnSpan{m_Columns, -1}; }

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Columns = 0;
    int32_t m_Rows = 0;
    int32_t* m_pRowStart = nullptr;
    CDirtyCell* m_pCells = nullptr;
    // Per cell row, the columns that may be dirty: the walks, merges and clears look at
    // nothing else, so a frame in which little changed costs little.
    CColumnSpan* m_pSpans = nullptr;
    int32_t m_CellWidth = 32;
    int32_t m_CellHeight = 32;
    int32_t m_ShiftX = 5;
    int32_t m_ShiftY = 5;
    // PackedCell of a dirty cell whose extents are the whole cell.
    uint64_t m_WholeCell = 0;
};

template <typename Visit>
void CDirtyRectGrid::ForEachDirtyCell(Visit visit) const
{
    if (!m_pCells)
        return;
    for (int32_t row = 0; row < m_Rows; ++row) {
        const CColumnSpan span = m_pSpans[row];
        const CDirtyCell* cells = m_pCells + m_pRowStart[row];
        for (int32_t column = span.m_First; column <= span.m_Last; ++column)
            if (cells[column].m_Dirty)
                visit(column, row, cells[column]);
    }
}

template <typename Run>
void CDirtyRectGrid::ForEachRun(Run run) const
{
    if (!m_pCells)
        return;
    for (int32_t row = 0; row < m_Rows; ++row) {
        const CColumnSpan span = m_pSpans[row];
        const CDirtyCell* cells = m_pCells + m_pRowStart[row];
        const int32_t top = row << m_ShiftY;
        for (int32_t column = span.m_First; column <= span.m_Last;) {
            const CDirtyCell& first = cells[column];
            if (!first.m_Dirty) {
                ++column;
                continue;
            }
            CIntRect rect{(column << m_ShiftX) + first.m_MinX, top + first.m_MinY, (column << m_ShiftX) + first.m_MaxX,
                          top + first.m_MaxY};
            // A cell that takes the run on: dirty, starting at its left edge, with the
            // first cell's rows (bytes 1, 2 and 4 of the packed cell).
            constexpr uint64_t kRowsAndLeft = 0xff00ffff00;
            const uint64_t wanted = (uint64_t(uint8_t(first.m_MinY)) << 16) | (uint64_t(uint8_t(first.m_MaxY)) << 32);
            int32_t lastMaxX = first.m_MaxX;
            for (++column; column <= span.m_Last && lastMaxX == m_CellWidth; ++column) {
                const uint64_t next = PackedCell(cells[column]);
                if ((next & 0xff) == 0 || (next & kRowsAndLeft) != wanted)
                    break;
                lastMaxX = int32_t(int8_t(next >> 24));
                rect.right = (column << m_ShiftX) + lastMaxX;
            }
            if (!rect.IsEmpty())
                run(rect);
        }
    }
}
