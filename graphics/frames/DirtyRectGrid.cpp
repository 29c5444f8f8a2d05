/*
 * Keeps a dirty flag and a drawn extent for each cell of a pixel area, plus a column span per cell
 * row that bounds where dirty cells may lie. Whatever makes a cell dirty must also bring its
 * column into the row's span, because clears, copies and merges walk the spans alone and would
 * miss a cell outside them. Rebuild makes the arrays from the size and drops all earlier marks.
 * When it has no area or no memory, the counts are zero and the pointers null, and the other
 * methods then do nothing.
 */
#include "graphics/frames/DirtyRectGrid.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

int32_t Smaller(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Larger(int32_t a, int32_t b) { return a > b ? a : b; }

} // namespace

CDirtyRectGrid::CDirtyRectGrid() { Rebuild(); }

CDirtyRectGrid::~CDirtyRectGrid() { Free(); }

// The pointers are nulled because Rebuild may call this again and a null m_pCells stands for a
// grid without cells. The counts are left to the caller.
void CDirtyRectGrid::Free()
{
    std::free(m_pRowStart);
    std::free(m_pCells);
    std::free(m_pSpans);
    m_pRowStart = nullptr;
    m_pCells = nullptr;
    m_pSpans = nullptr;
}

void CDirtyRectGrid::Rebuild()
{
    Free();
    m_CellWidth = 1 << m_ShiftX;
    m_CellHeight = 1 << m_ShiftY;
    // Depends on the cell size, so it is remade here. For 32 x 32 cells the bytes 1, 0, 0, 32, 32
    // pack to 0x2020000001.
    m_WholeCell = PackedCell(CDirtyCell{1, 0, 0, int8_t(m_CellWidth), int8_t(m_CellHeight)});
    // Rounds up so that a partial last column gets a cell: width 100 gives 131 >> 5 = 4. The sum
    // is 64-bit because a width near the 32-bit limit would overflow.
    m_Columns = m_Width > 0 ? int32_t((int64_t(m_Width) + m_CellWidth - 1) >> m_ShiftX) : 0;
    m_Rows = m_Height > 0 ? int32_t((int64_t(m_Height) + m_CellHeight - 1) >> m_ShiftY) : 0;
    if (m_Columns == 0 || m_Rows == 0) {
        m_Columns = 0;
        m_Rows = 0;
        return;
    }
    m_pRowStart = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(m_Rows)));
    m_pCells = static_cast<CDirtyCell*>(std::calloc(size_t(m_Columns) * size_t(m_Rows), sizeof(CDirtyCell)));
    m_pSpans = static_cast<CColumnSpan*>(std::malloc(sizeof(CColumnSpan) * size_t(m_Rows)));
    // The arrays exist together or not at all, which is why testing m_pCells alone is enough
    // elsewhere.
    if (!m_pRowStart || !m_pCells || !m_pSpans) {
        Free();
        m_Columns = 0;
        m_Rows = 0;
        return;
    }
    for (int32_t row = 0; row < m_Rows; ++row) {
        m_pRowStart[row] = row * m_Columns;
        // The spans come uninitialised from malloc. An empty one is {columns, -1}, so the first
        // Widen takes over its arguments: {4, -1} widened by column 2 becomes {2, 2}.
        Forget(row);
    }
}

void CDirtyRectGrid::Resize(int32_t width, int32_t height)
{
    m_Width = width;
    m_Height = height;
    Rebuild();
}

bool CDirtyRectGrid::IsDirty(int32_t column, int32_t row) const
{
    // This picks the const GetCell, so a query does not widen the span.
    const CDirtyCell* cell = GetCell(column, row);
    return cell && cell->m_Dirty;
}

CDirtyCell* CDirtyRectGrid::GetCell(int32_t column, int32_t row)
{
    // As unsigned, a negative index becomes a huge one, so one comparison checks both ends.
    if (!m_pCells || uint32_t(column) >= uint32_t(m_Columns) || uint32_t(row) >= uint32_t(m_Rows))
        return nullptr;
    // ClearAll empties the span again, so a cell pointer kept across it must be fetched anew
    // before the cell is made dirty.
    Widen(row, column, column);
    return m_pCells + m_pRowStart[row] + column;
}

const CDirtyCell* CDirtyRectGrid::GetCell(int32_t column, int32_t row) const
{
    if (!m_pCells || uint32_t(column) >= uint32_t(m_Columns) || uint32_t(row) >= uint32_t(m_Rows))
        return nullptr;
    return m_pCells + m_pRowStart[row] + column;
}

void CDirtyRectGrid::MarkAll()
{
    if (!m_pCells)
        return;
    // The first cell, then the cells made so far copied after them, doubling.
    const size_t total = size_t(m_Columns) * size_t(m_Rows) * sizeof(CDirtyCell);
    m_pCells[0] = CDirtyCell{1, 0, 0, int8_t(m_CellWidth), int8_t(m_CellHeight)};
    auto* bytes = reinterpret_cast<uint8_t*>(m_pCells);
    for (size_t done = sizeof(CDirtyCell); done < total;) {
        // Never more than what is already filled, so source and target do not overlap, as memcpy
        // requires. Six cells (30 bytes) grow 5, 10, 20, 30.
        const size_t piece = done < total - done ? done : total - done;
        std::memcpy(bytes + done, bytes, piece);
        done += piece;
    }
    for (int32_t row = 0; row < m_Rows; ++row)
        m_pSpans[row] = CColumnSpan{0, m_Columns - 1};
}

void CDirtyRectGrid::MarkPoint(int32_t x, int32_t y)
{
    // x + 1 would overflow at the largest coordinate, which lies outside every grid.
    if (x < m_Width && y < m_Height)
        MarkRect(CIntRect{x, y, x + 1, y + 1});
}

void CDirtyRectGrid::MarkRect(const CIntRect& rect)
{
    if (!m_pCells)
        return;
    // Within the covered area, which lies inside the cells: a mark beside a partial
    // last cell would leave that cell an extent that starts beyond its end.
    const int32_t left = Larger(rect.left, 0);
    const int32_t top = Larger(rect.top, 0);
    const int32_t right = Smaller(rect.right, m_Width);
    const int32_t bottom = Smaller(rect.bottom, m_Height);
    // Also catches inverted rectangles and those wholly outside the area, so right - 1 and bottom
    // - 1 below are never negative.
    if (left >= right || top >= bottom)
        return;
    const int32_t firstColumn = left >> m_ShiftX;
    // The right edge is exclusive: 64 ends in column 63 >> 5 = 1, while 64 >> 5 would name a
    // column that is not touched and may not exist.
    const int32_t lastColumn = (right - 1) >> m_ShiftX;
    const int32_t firstRow = top >> m_ShiftY;
    const int32_t lastRow = (bottom - 1) >> m_ShiftY;
    // The rectangle within each cell: its own edges in the first and last columns and
    // rows, the cell's edges in between.
    const int32_t firstLeft = left - (firstColumn << m_ShiftX);
    const int32_t lastRight = right - (lastColumn << m_ShiftX);
    const int32_t firstTop = top - (firstRow << m_ShiftY);
    const int32_t lastBottom = bottom - (lastRow << m_ShiftY);
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        Widen(row, firstColumn, lastColumn);
        const int32_t cellTop = row == firstRow ? firstTop : 0;
        const int32_t cellBottom = row == lastRow ? lastBottom : m_CellHeight;
        CDirtyCell* cells = m_pCells + m_pRowStart[row];
        // Both edges must go into one merge here. Separate merges of 10 to 32 and 0 to 20 would
        // widen the cell to its full 0 to 32.
        if (firstColumn == lastColumn) {
            Merge(cells[firstColumn], firstLeft, cellTop, lastRight, cellBottom);
            continue;
        }
        Merge(cells[firstColumn], firstLeft, cellTop, m_CellWidth, cellBottom);
        // The cells in between take the whole width; one already marked so only widens
        // its rows.
        const CDirtyCell whole{1, 0, int8_t(cellTop), int8_t(m_CellWidth), int8_t(cellBottom)};
        for (int32_t column = firstColumn + 1; column < lastColumn; ++column) {
            CDirtyCell& cell = cells[column];
            if (!cell.m_Dirty) {
                cell = whole;
                continue;
            }
            cell.m_MinX = 0;
            cell.m_MaxX = int8_t(m_CellWidth);
            cell.m_MinY = cell.m_MinY < whole.m_MinY ? cell.m_MinY : whole.m_MinY;
            cell.m_MaxY = cell.m_MaxY > whole.m_MaxY ? cell.m_MaxY : whole.m_MaxY;
        }
        Merge(cells[lastColumn], 0, cellTop, lastRight, cellBottom);
    }
}

void CDirtyRectGrid::CopyFrom(const CDirtyRectGrid& other)
{
    // Copying onto itself would first clean the very cells to be copied.
    if (&other == this || !IsSameShape(other))
        return;
    // Only the spans: the cells dirty here become clean, then the other's are taken.
    for (int32_t row = 0; row < m_Rows; ++row) {
        const CColumnSpan ours = m_pSpans[row];
        const CColumnSpan theirs = other.m_pSpans[row];
        CDirtyCell* cells = m_pCells + m_pRowStart[row];
        // Cleaning comes before the copy since the spans may overlap: with ours 2 to 5 and theirs
        // 4 to 7, cells 2 and 3 end clean and 4 to 7 are the other's.
        for (int32_t column = ours.m_First; column <= ours.m_Last; ++column)
            cells[column].m_Dirty = 0;
        // An empty span would give a negative length, which becomes an enormous size_t.
        if (theirs.m_First <= theirs.m_Last)
            std::memcpy(cells + theirs.m_First, other.m_pCells + other.m_pRowStart[row] + theirs.m_First,
                        sizeof(CDirtyCell) * size_t(theirs.m_Last - theirs.m_First + 1));
        m_pSpans[row] = theirs;
    }
}

// Only pointers and numbers move, no cells. Row starts, spans and the packed whole cell are tied
// to the counts and cell sizes, so they have to travel together.
void CDirtyRectGrid::Swap(CDirtyRectGrid& other)
{
    std::swap(m_Width, other.m_Width);
    std::swap(m_Height, other.m_Height);
    std::swap(m_Columns, other.m_Columns);
    std::swap(m_Rows, other.m_Rows);
    std::swap(m_pRowStart, other.m_pRowStart);
    std::swap(m_pCells, other.m_pCells);
    std::swap(m_pSpans, other.m_pSpans);
    std::swap(m_CellWidth, other.m_CellWidth);
    std::swap(m_CellHeight, other.m_CellHeight);
    std::swap(m_ShiftX, other.m_ShiftX);
    std::swap(m_ShiftY, other.m_ShiftY);
    std::swap(m_WholeCell, other.m_WholeCell);
}

void CDirtyRectGrid::MergeFrom(const CDirtyRectGrid& other)
{
    if (&other == this || !IsSameShape(other))
        return;
    for (int32_t row = 0; row < m_Rows; ++row) {
        const CColumnSpan span = other.m_pSpans[row];
        if (span.m_First > span.m_Last)
            continue;
        // Done ahead of the comparison, so the span covers whatever the loop below makes dirty.
        Widen(row, span.m_First, span.m_Last);
        const CDirtyCell* theirRow = other.m_pCells + other.m_pRowStart[row];
        CDirtyCell* ourRow = m_pCells + m_pRowStart[row];
        // The same bytes over the span (the marks of a frame like the one before): each
        // cell is clean in the other or the same here, and nothing changes.
        if (std::memcmp(theirRow + span.m_First, ourRow + span.m_First,
                        sizeof(CDirtyCell) * size_t(span.m_Last - span.m_First + 1)) == 0)
            continue;
        for (int32_t column = span.m_First; column <= span.m_Last; ++column) {
            const CDirtyCell& theirs = theirRow[column];
            CDirtyCell& ours = ourRow[column];
            // A clean cell's extents are leftovers and must not be merged. Ours 4, 4 to 10, 10
            // with theirs 8, 2 to 20, 9 becomes 4, 2 to 20, 10.
            if (theirs.m_Dirty && PackedCell(theirs) != PackedCell(ours))
                MergeDirty(ours, theirs);
        }
    }
}

void CDirtyRectGrid::ClearAll()
{
    for (int32_t row = 0; m_pCells && row < m_Rows; ++row) {
        const CColumnSpan span = m_pSpans[row];
        CDirtyCell* cells = m_pCells + m_pRowStart[row];
        for (int32_t column = span.m_First; column <= span.m_Last; ++column)
            cells[column].m_Dirty = 0;
        // Comes after the loop, which still needs the old span to find the cells to clean.
        Forget(row);
    }
}
