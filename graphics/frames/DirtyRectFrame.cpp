#include "graphics/frames/DirtyRectFrame.h"

#include "blit/NormalBlitType.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <typeinfo>
#include <utility>

namespace {

int32_t ToInt32(int64_t value)
{
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    return int32_t(value < kLow ? kLow : value > kHigh ? kHigh : value);
}

// The nearest integer; coordinates beyond every frame are held far outside it.
int64_t Round(float value)
{
    constexpr float kLimit = 1.0e9f;
    const float held = value < -kLimit ? -kLimit : value > kLimit ? kLimit : value;
    return int64_t(std::nearbyint(held));
}

int32_t Smallest(int32_t a, int32_t b, int32_t c)
{
    const int32_t ab = a < b ? a : b;
    return ab < c ? ab : c;
}

// The most drawings the pool keeps, whatever their size.
constexpr uint32_t kMostPooled = 512;

// A drawing's key hashed: the pool compares keys only when this matches. Eight bytes a
// step: keys run to hundreds of bytes, and a page shown again hashes hundreds of them.
uint64_t HashKey(const uint8_t* bytes, size_t size)
{
    const auto mix = [](uint64_t hash, uint64_t word) {
        hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
        return hash ^ (hash >> 29);
    };
    uint64_t hash = 14695981039346656037ull ^ size;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash = mix(hash, word);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, bytes + i, size - i);
    return mix(hash, tail);
}

// A cell row of the back buffer is 64 bytes in all but the last column (32 pixels of 16
// bits; 128 of 32 bits): such rows are copied and compared with sizes known here, in
// registers, instead of a call per row, which cost more than the bytes it moved.
constexpr size_t kCellRowBytes16 = 64;
constexpr size_t kCellRowBytes32 = 128;

inline void CopyCellRow(uint8_t* to, const uint8_t* from, size_t bytes)
{
    if (bytes == kCellRowBytes16)
        std::memcpy(to, from, kCellRowBytes16);
    else if (bytes == kCellRowBytes32)
        std::memcpy(to, from, kCellRowBytes32);
    else
        std::memcpy(to, from, bytes);
}

template <size_t kBytes>
bool SameFixedRow(const uint8_t* a, const uint8_t* b)
{
    uint64_t differ = 0;
    for (size_t i = 0; i < kBytes; i += 8) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differ |= x ^ y;
    }
    return differ == 0;
}

inline bool SameCellRow(const uint8_t* a, const uint8_t* b, size_t bytes)
{
    if (bytes == kCellRowBytes16)
        return SameFixedRow<kCellRowBytes16>(a, b);
    if (bytes == kCellRowBytes32)
        return SameFixedRow<kCellRowBytes32>(a, b);
    return std::memcmp(a, b, bytes) == 0;
}

// The process-wide update-rectangle list.
CValueArray<CIntRect>& UpdateRectList()
{
    static CValueArray<CIntRect> s_List;
    return s_List;
}

} // namespace

CDirtyRectFrame::CDirtyRectFrame()
{
    InitDeclaredProperties();
    m_ClearColor.SetRgba(0, 0, 0, 255);
    m_BackgroundContent = NewContentSerial();
    SetHistoryLength(3);
}

CDirtyRectFrame::~CDirtyRectFrame()
{
    FreePool();
    while (m_pRetained)
        Unlink(*m_pRetained);
    FreeCells();
    ReleaseDeclaredProperties();
}

void CDirtyRectFrame::DeclareProperties(CPropertyDeclarer<CDirtyRectFrame>&) {}

void CDirtyRectFrame::SetHistoryLength(int32_t length)
{
    if (length < 1)
        length = 1;
    std::unique_ptr<CDirtyRectGrid[]> marks(new (std::nothrow) CDirtyRectGrid[size_t(length)]);
    std::unique_ptr<CDirtyRectGrid[]> previous(new (std::nothrow) CDirtyRectGrid[size_t(length)]);
    std::unique_ptr<CDirtyRectGrid[]> changes(new (std::nothrow) CDirtyRectGrid[size_t(length)]);
    // Without memory for the new slots the old ones stay, made clean.
    if (marks && previous && changes) {
        m_pMarks = std::move(marks);
        m_pPreviousMarks = std::move(previous);
        m_pChanges = std::move(changes);
        m_HistoryLength = length;
    }
    m_HistoryIndex = 0;
    m_ChangeSlot = 0;
    ResizeGrids();
}

void CDirtyRectFrame::ResizeGrids()
{
    for (int32_t i = 0; i < m_HistoryLength; ++i) {
        m_pMarks[i].Resize(m_Width, m_Height);
        m_pPreviousMarks[i].Resize(m_Width, m_Height);
        m_pChanges[i].Resize(m_Width, m_Height);
    }
    m_WorkGrid.Resize(m_Width, m_Height);
    m_ReportGrid.Resize(m_Width, m_Height);
    m_RestoreGrid.Resize(m_Width, m_Height);
    m_WorkGridCurrent = false;
}

void CDirtyRectFrame::Resize(int32_t width, int32_t height, int32_t depth)
{
    Create(width, height, depth);
    ResizeGrids();
    ResizeCells();
    m_BackgroundContent = NewContentSerial();
    MarkAllDirty();
}

void CDirtyRectFrame::SetBackground(CFrameInterface* background)
{
    Settle();
    m_pBackground = background;
    m_BackgroundContent = NewContentSerial();
    MarkAllDirty();
}

void CDirtyRectFrame::MarkAllDirty()
{
    for (int32_t i = 0; i < m_HistoryLength; ++i)
        m_pMarks[i].MarkAll();
    m_RestoreGrid.MarkAll();
    m_AllChanged = true;
    m_WorkGridCurrent = false;
}

void CDirtyRectFrame::MarkRect(const CIntRect& rect) { TouchArea(rect); }

void CDirtyRectFrame::SetChangeDetection(bool detect)
{
    if (detect == m_DetectChanges)
        return;
    m_DetectChanges = detect;
    ResizeCells();
    MarkAllDirty();
}

void CDirtyRectFrame::MarkWhole() { TouchArea(CIntRect{0, 0, m_Width, m_Height}); }

// Cells and their content

void CDirtyRectFrame::FreeCells()
{
    std::free(m_pCells);
    std::free(m_pComposedContent);
    std::free(m_pLagging);
    m_pCells = nullptr;
    m_pComposedContent = nullptr;
    m_pLagging = nullptr;
    m_CellCount = 0;
    m_LaggingCount = 0;
}

void CDirtyRectFrame::ResizeCells()
{
    // Kept drawings name cells of the old size.
    for (CRetainedDrawing* drawing = m_pRetained; drawing; drawing = drawing->m_pNext)
        drawing->m_Kept = false;
    FreePool();
    FreeCells();
    m_pRecording = nullptr;
    // Only a frame that compares keeps the last frame copied out. Its pages are written
    // now (they come zeroed and untouched): the first write would be the first page
    // switch's, which would wait for every one of them.
    if (m_DetectChanges) {
        m_Composed.Create(m_Width, m_Height, GetBitDepth());
        if (uint8_t* pixels = m_Composed.GetPixels())
            std::memset(pixels, 0, size_t(m_Width) * size_t(m_Height) * size_t(m_Composed.GetBytesPerPixel()));
    } else
        m_Composed.Create(0, 0, GetBitDepth());
    const int32_t count = m_RestoreGrid.GetColumns() * m_RestoreGrid.GetRows();
    if (count <= 0)
        return;
    m_pCells = static_cast<CCellState*>(std::calloc(size_t(count), sizeof(CCellState)));
    m_pComposedContent = static_cast<uint64_t*>(std::calloc(size_t(count), sizeof(uint64_t)));
    m_pLagging = static_cast<int32_t*>(std::malloc(size_t(count) * sizeof(int32_t)));
    if (!m_pCells || !m_pComposedContent || !m_pLagging) {
        FreeCells();
        return;
    }
    m_CellCount = count;
}

CIntRect CDirtyRectFrame::CellRect(int32_t index) const
{
    const int32_t columns = m_RestoreGrid.GetColumns();
    const int32_t left = (index % columns) * m_RestoreGrid.GetCellWidth();
    const int32_t top = (index / columns) * m_RestoreGrid.GetCellHeight();
    return CIntRect{left, top, std::min(left + m_RestoreGrid.GetCellWidth(), int32_t(m_Width)),
                    std::min(top + m_RestoreGrid.GetCellHeight(), int32_t(m_Height))};
}

template <typename Visit>
void CDirtyRectFrame::ForEachCellIn(const CIntRect& rect, Visit visit) const
{
    const int32_t left = std::max(rect.left, 0);
    const int32_t top = std::max(rect.top, 0);
    const int32_t right = std::min(rect.right, int32_t(m_Width));
    const int32_t bottom = std::min(rect.bottom, int32_t(m_Height));
    if (left >= right || top >= bottom)
        return;
    const int32_t columns = m_RestoreGrid.GetColumns();
    const int32_t shiftX = m_RestoreGrid.GetCellShiftX();
    const int32_t shiftY = m_RestoreGrid.GetCellShiftY();
    const int32_t firstColumn = left >> shiftX;
    const int32_t lastColumn = (right - 1) >> shiftX;
    const int32_t lastRow = (bottom - 1) >> shiftY;
    for (int32_t row = top >> shiftY; row <= lastRow; ++row)
        for (int32_t column = firstColumn; column <= lastColumn; ++column)
            visit(row * columns + column);
}

void CDirtyRectFrame::PrepareArea(const CIntRect& rect, const CIntRect& overwritten)
{
    if (!m_pCells)
        return;
    ForEachCellIn(rect, [this, &overwritten](int32_t index) {
        KeepComposed(index);
        CCellState& cell = m_pCells[index];
        const CIntRect area = CellRect(index);
        const bool whole = area.left >= overwritten.left && area.top >= overwritten.top &&
                           area.right <= overwritten.right && area.bottom <= overwritten.bottom;
        if (!m_pRecording) {
            if (cell.m_Physical != cell.m_Logical && !whole)
                Materialize(index);
            return;
        }
        if (cell.m_Logical == m_RecordingContent)
            return;
        // A cell the recording reaches first: what lay under it, then the recording's
        // own content (whatever the operation writes).
        CRetainedDrawing& drawing = *m_pRecording;
        const uint64_t under = cell.m_Logical;
        if (!whole)
            Materialize(index);
        const uint32_t slot = under == 0 ? drawing.m_Cells.GetCount()
                                         : drawing.m_Cells.Add(CRetainedDrawing::CCell{index, CDirtyCell{}, under});
        cell.m_pSource = nullptr;
        if (slot == drawing.m_Cells.GetCount()) {
            // A cell the drawing cannot keep (of unknown content, or no memory): the
            // drawing is not kept, and the cell gets content of its own, so that
            // nothing takes it for one of the drawing's slots.
            m_RecordingSpoiled = true;
            cell.m_Physical = cell.m_Logical = NewContentSerial();
            return;
        }
        cell.m_Slot = slot;
        cell.m_Physical = cell.m_Logical = m_RecordingContent;
    });
}

void CDirtyRectFrame::TouchArea(const CIntRect& rect)
{
    if (m_HistoryLength > 0)
        m_pMarks[m_HistoryIndex].MarkRect(rect);
    m_RestoreGrid.MarkRect(rect);
    m_WorkGridCurrent = false;
    if (!m_pCells)
        return;
    if (!m_pRecording) {
        const uint64_t content = NewContentSerial();
        ForEachCellIn(rect, [this, content](int32_t index) {
            CCellState& cell = m_pCells[index];
            cell.m_Physical = cell.m_Logical = content;
            cell.m_pSource = nullptr;
        });
        return;
    }
    ForEachCellIn(rect, [this, &rect](int32_t index) {
        CCellState& cell = m_pCells[index];
        if (cell.m_Logical != m_RecordingContent) {
            // Written without being prepared (MarkRect after a direct write).
            m_RecordingSpoiled = true;
            cell.m_Physical = cell.m_Logical = NewContentSerial();
            cell.m_pSource = nullptr;
            return;
        }
        CDirtyCell& extents = m_pRecording->m_Cells[cell.m_Slot].m_Extents;
        const CIntRect area = CellRect(index);
        const int32_t left = std::max(rect.left, area.left) - area.left;
        const int32_t top = std::max(rect.top, area.top) - area.top;
        const int32_t right = std::min(rect.right, area.right) - area.left;
        const int32_t bottom = std::min(rect.bottom, area.bottom) - area.top;
        CDirtyRectGrid::Merge(extents, left, top, right, bottom);
    });
}

void CDirtyRectFrame::Materialize(int32_t index)
{
    CCellState& cell = m_pCells[index];
    if (cell.m_Physical == cell.m_Logical)
        return;
    KeepComposed(index);
    if (CRetainedDrawing* source = cell.m_pSource)
        CopyCellSlot(index, source->m_pPixels + CellSlotBytes() * cell.m_Slot, true);
    else if (cell.m_Logical == m_BackgroundContent)
        RestoreRect(CellRect(index));
    cell.m_Physical = cell.m_Logical;
    cell.m_pSource = nullptr;
}

size_t CDirtyRectFrame::CellSlotBytes() const
{
    return size_t(m_RestoreGrid.GetCellWidth()) * size_t(m_RestoreGrid.GetCellHeight()) * size_t(GetBytesPerPixel());
}

void CDirtyRectFrame::CopyCellSlot(int32_t index, uint8_t* slot, bool intoFrame)
{
    const CIntRect area = CellRect(index);
    const size_t bytes = size_t(GetBytesPerPixel());
    const size_t stride = size_t(m_RestoreGrid.GetCellWidth()) * bytes;
    const size_t rowBytes = size_t(area.GetWidth()) * bytes;
    for (int32_t y = area.top; y < area.bottom; ++y, slot += stride) {
        uint8_t* row = RowAt(y, bytes) + size_t(area.left) * bytes;
        if (intoFrame)
            CopyCellRow(row, slot, rowBytes);
        else
            CopyCellRow(slot, row, rowBytes);
    }
}

void CDirtyRectFrame::Settle()
{
    for (int32_t i = 0; i < m_LaggingCount; ++i) {
        const int32_t index = m_pLagging[i];
        CCellState& cell = m_pCells[index];
        cell.m_Listed = false;
        if (cell.m_Physical != cell.m_Logical)
            Materialize(index);
    }
    m_LaggingCount = 0;
}

bool CDirtyRectFrame::SlotDiffers(int32_t index, const uint8_t* slot, const CDirtyCell& extents) const
{
    const int32_t columns = m_RestoreGrid.GetColumns();
    const CIntRect cellArea = CellRect(index);
    const CIntRect area = ExtentsRect(index % columns, index / columns, extents);
    const size_t bytes = size_t(GetBytesPerPixel());
    const size_t stride = size_t(m_RestoreGrid.GetCellWidth()) * bytes;
    const size_t rowBytes = size_t(std::max(area.GetWidth(), 0)) * bytes;
    slot += size_t(area.left - cellArea.left) * bytes + size_t(area.top - cellArea.top) * stride;
    for (int32_t y = area.top; y < area.bottom; ++y, slot += stride)
        if (!SameCellRow(RowAt(y, bytes) + size_t(area.left) * bytes, slot, rowBytes))
            return true;
    return false;
}

void CDirtyRectFrame::SettleFindingChanges()
{
    const bool compare = m_pCells && m_Composed.GetPixels() && m_pPixels;
    const int32_t columns = m_RestoreGrid.GetColumns();
    for (int32_t i = 0; i < m_LaggingCount; ++i) {
        const int32_t index = m_pLagging[i];
        CCellState& cell = m_pCells[index];
        cell.m_Listed = false;
        // Given back its pixels' content since it was listed (a drawing replayed over
        // the background it was cleared to): nothing to settle.
        if (cell.m_Physical == cell.m_Logical)
            continue;
        // What CellChanged would find once the pixels are in, found before: the cell's
        // part of the last frame copied out (the back buffer's pixels) against the
        // drawing's.
        const CDirtyCell* extents = nullptr;
        if (compare && cell.m_ComposedInFrame && cell.m_pSource &&
            (m_AllChanged || cell.m_Logical != m_pComposedContent[index]))
            extents = std::as_const(m_WorkGrid).GetCell(index % columns, index / columns);
        if (extents && extents->m_Dirty) {
            uint8_t* slot = cell.m_pSource->m_pPixels + CellSlotBytes() * cell.m_Slot;
            if (m_AllChanged || SlotDiffers(index, slot, *extents)) {
                cell.m_ComposedInFrame = false;
                cell.m_FoundChanged = !m_AllChanged;
                CopyCellSlot(index, slot, true);
                cell.m_Physical = cell.m_Logical;
                cell.m_pSource = nullptr;
                continue;
            }
        }
        Materialize(index);
    }
    m_LaggingCount = 0;
}

// Retained drawings

bool CDirtyRectFrame::UnderIsAsKept(const CRetainedDrawing& drawing) const
{
    for (uint32_t i = 0; i < drawing.m_Cells.GetCount(); ++i) {
        const CRetainedDrawing::CCell& cell = drawing.m_Cells[i];
        if (cell.m_Index >= m_CellCount || m_pCells[cell.m_Index].m_Logical != cell.m_Under)
            return false;
    }
    return true;
}

bool CDirtyRectFrame::ReplayRetained(CRetainedDrawing& drawing, const CDrawKey& key)
{
    if (!m_pCells || m_pRecording || !drawing.m_Kept || drawing.m_pFrame != this || !key.IsComplete() ||
        key.GetSize() != drawing.m_KeySize || std::memcmp(key.GetBytes(), drawing.m_pKey, key.GetSize()) != 0 ||
        !UnderIsAsKept(drawing))
        return false;
    // Every grid has the cells' shape, or none: a grid without memory marks nothing.
    const int32_t columns = m_RestoreGrid.GetColumns();
    CDirtyRectGrid* marks = m_HistoryLength > 0 && m_pMarks[m_HistoryIndex].HasCells() ? &m_pMarks[m_HistoryIndex]
                                                                                       : nullptr;
    const bool restore = m_RestoreGrid.HasCells();
    const uint64_t content = drawing.m_Content;
    const uint32_t count = drawing.m_Cells.GetCount();
    // A drawing's cells come mostly row by row: the row is divided out only when a cell
    // leaves the row of the one before.
    int32_t row = 0;
    int32_t rowStart = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const CRetainedDrawing::CCell& cell = drawing.m_Cells[i];
        const int32_t index = cell.m_Index;
        SetLogical(index, content, &drawing, i);
        if (uint32_t(index - rowStart) >= uint32_t(columns)) {
            row = index / columns;
            rowStart = row * columns;
        }
        const int32_t column = index - rowStart;
        if (marks)
            marks->MarkCellInside(index, row, column, cell.m_Extents);
        if (restore)
            m_RestoreGrid.MarkCellInside(index, row, column, cell.m_Extents);
    }
    m_WorkGridCurrent = false;
    return true;
}

void CDirtyRectFrame::BeginRetained(CRetainedDrawing& drawing, const CDrawKey& key)
{
    if (!m_pCells || m_pRecording || !key.IsComplete())
        return;
    if (drawing.m_pFrame) {
        drawing.m_pFrame->Release(drawing);
        if (drawing.m_pFrame != this)
            drawing.m_pFrame->Unlink(drawing);
    }
    drawing.m_Kept = false;
    drawing.m_Cells.RemoveAll();
    if (key.GetSize() > drawing.m_KeyCapacity) {
        auto* bytes = static_cast<uint8_t*>(std::realloc(drawing.m_pKey, key.GetSize()));
        if (!bytes)
            return;
        drawing.m_pKey = bytes;
        drawing.m_KeyCapacity = key.GetSize();
    }
    if (key.GetSize())
        std::memcpy(drawing.m_pKey, key.GetBytes(), key.GetSize());
    drawing.m_KeySize = key.GetSize();
    drawing.m_KeyHash = HashKey(key.GetBytes(), key.GetSize());
    if (!drawing.m_pFrame)
        Link(drawing);
    m_pRecording = &drawing;
    m_RecordingContent = NewContentSerial();
    m_RecordingSpoiled = false;
}

void CDirtyRectFrame::EndRetained(CRetainedDrawing& drawing)
{
    if (m_pRecording != &drawing)
        return;
    m_pRecording = nullptr;
    const size_t cellBytes = CellSlotBytes();
    const size_t needed = cellBytes * drawing.m_Cells.GetCount();
    if (!m_RecordingSpoiled && needed > drawing.m_PixelCapacity) {
        auto* pixels = static_cast<uint8_t*>(std::realloc(drawing.m_pPixels, needed));
        if (pixels) {
            drawing.m_pPixels = pixels;
            drawing.m_PixelCapacity = needed;
        } else {
            m_RecordingSpoiled = true;
        }
    }
    if (m_RecordingSpoiled || !m_pPixels)
        return;
    for (uint32_t i = 0; i < drawing.m_Cells.GetCount(); ++i)
        CopyCellSlot(drawing.m_Cells[i].m_Index, drawing.m_pPixels + cellBytes * i, false);
    drawing.m_Content = m_RecordingContent;
    drawing.m_Kept = true;
}

void CDirtyRectFrame::Release(CRetainedDrawing& drawing)
{
    if (m_pRecording == &drawing)
        m_pRecording = nullptr;
    if (!m_pCells)
        return;
    for (uint32_t i = 0; i < drawing.m_Cells.GetCount(); ++i) {
        const int32_t index = drawing.m_Cells[i].m_Index;
        if (index < m_CellCount && m_pCells[index].m_pSource == &drawing)
            Materialize(index);
    }
}

void CDirtyRectFrame::Link(CRetainedDrawing& drawing)
{
    drawing.m_pFrame = this;
    drawing.m_pPrevious = nullptr;
    drawing.m_pNext = m_pRetained;
    if (m_pRetained)
        m_pRetained->m_pPrevious = &drawing;
    m_pRetained = &drawing;
}

void CDirtyRectFrame::PoolRetained(CRetainedDrawing& drawing)
{
    if (drawing.m_pFrame != this || !drawing.m_Kept || !m_pCells)
        return;
    // Its cells get their pixels before the drawing's content moves.
    Release(drawing);
    auto* pooled = new (std::nothrow) CRetainedDrawing;
    if (!pooled)
        return;
    if (m_Pool.Add(pooled) == m_Pool.GetCount()) {
        delete pooled;
        return;
    }
    // The first drawing to go since the last trim starts the page left last.
    if (!m_PoolingPage) {
        m_PoolingPage = true;
        m_LastPageStart = m_Pool.GetCount() - 1;
    }
    pooled->m_Pooled = true;
    Link(*pooled);
    pooled->SwapContent(drawing);
    m_PoolBytes += CellSlotBytes() * pooled->m_Cells.GetCount();
}

void CDirtyRectFrame::TrimPool()
{
    // Older drawings go first, down to one and a half back buffers' pixels; the page left
    // last stays whole, whatever it holds (its drawings held those pixels while it was
    // shown): a small screen's page, its pictures and controls overlapping in whole
    // cells, holds more than that, and the next switch back to it would draw again what
    // was trimmed.
    m_PoolingPage = false;
    const size_t budget = size_t(m_Width) * size_t(m_Height) * size_t(GetBytesPerPixel()) * 3 / 2;
    while (m_Pool.GetCount() > 0 &&
           ((m_PoolBytes > budget && m_LastPageStart > 0) || m_Pool.GetCount() > kMostPooled))
        delete TakePooled(0);
}

bool CDirtyRectFrame::ReplayPooled(CRetainedDrawing& drawing, const CDrawKey& key)
{
    if (!m_pCells || m_pRecording || !key.IsComplete() || m_Pool.GetCount() == 0)
        return false;
    const uint64_t hash = HashKey(key.GetBytes(), key.GetSize());
    for (uint32_t i = m_Pool.GetCount(); i-- > 0;) {
        CRetainedDrawing& pooled = *m_Pool[i];
        if (pooled.m_KeyHash != hash || pooled.m_KeySize != key.GetSize() || !pooled.m_Kept ||
            std::memcmp(pooled.m_pKey, key.GetBytes(), key.GetSize()) != 0 || !UnderIsAsKept(pooled))
            continue;
        // The drawing's own content goes with the pooled drawing, which is deleted.
        if (drawing.m_pFrame) {
            drawing.m_pFrame->Release(drawing);
            if (drawing.m_pFrame != this)
                drawing.m_pFrame->Unlink(drawing);
        }
        if (!drawing.m_pFrame)
            Link(drawing);
        // Counted out of the pool before the pooled drawing holds the other content.
        TakePooled(i);
        drawing.SwapContent(pooled);
        delete &pooled;
        return ReplayRetained(drawing, key);
    }
    return false;
}

CRetainedDrawing* CDirtyRectFrame::TakePooled(uint32_t index)
{
    CRetainedDrawing* pooled = m_Pool[index];
    const size_t bytes = CellSlotBytes() * pooled->m_Cells.GetCount();
    m_PoolBytes = bytes < m_PoolBytes ? m_PoolBytes - bytes : 0;
    if (index < m_LastPageStart)
        --m_LastPageStart;
    m_Pool.RemoveAt(index);
    return pooled;
}

void CDirtyRectFrame::FreePool()
{
    while (m_Pool.GetCount() > 0)
        delete TakePooled(m_Pool.GetCount() - 1);
    m_PoolBytes = 0;
    m_LastPageStart = 0;
    m_PoolingPage = false;
}

void CDirtyRectFrame::Unlink(CRetainedDrawing& drawing)
{
    if (drawing.m_pPrevious)
        drawing.m_pPrevious->m_pNext = drawing.m_pNext;
    else if (m_pRetained == &drawing)
        m_pRetained = drawing.m_pNext;
    if (drawing.m_pNext)
        drawing.m_pNext->m_pPrevious = drawing.m_pPrevious;
    drawing.m_pPrevious = drawing.m_pNext = nullptr;
    drawing.m_pFrame = nullptr;
    drawing.m_Kept = false;
}

// Changes

CIntRect CDirtyRectFrame::ExtentsRect(int32_t column, int32_t row, const CDirtyCell& extents) const
{
    // Extents of a whole cell reach past a partial last column or row.
    const int32_t left = column * m_RestoreGrid.GetCellWidth();
    const int32_t top = row * m_RestoreGrid.GetCellHeight();
    return CIntRect{left + extents.m_MinX, top + extents.m_MinY, std::min(left + extents.m_MaxX, int32_t(m_Width)),
                    std::min(top + extents.m_MaxY, int32_t(m_Height))};
}

bool CDirtyRectFrame::CellChanged(int32_t column, int32_t row, const CDirtyCell& extents)
{
    if (!m_pCells || !m_Composed.GetPixels() || !m_pPixels)
        return true;
    const int32_t index = row * m_RestoreGrid.GetColumns() + column;
    CCellState& cell = m_pCells[index];
    if (cell.m_FoundChanged) {
        cell.m_FoundChanged = false;
        return true;
    }
    // Not written since it was copied out.
    if (cell.m_ComposedInFrame)
        return false;
    const uint64_t content = cell.m_Physical;
    if (content != 0 && content == m_pComposedContent[index])
        return false;
    const CIntRect area = ExtentsRect(column, row, extents);
    const size_t bytes = size_t(GetBytesPerPixel());
    const size_t offset = size_t(area.left) * bytes;
    const size_t rowBytes = size_t(std::max(area.GetWidth(), 0)) * bytes;
    for (int32_t y = area.top; y < area.bottom; ++y)
        if (!SameCellRow(RowAt(y, bytes) + offset, ComposedRowAt(y, bytes) + offset, rowBytes))
            return true;
    m_pComposedContent[index] = content;
    return false;
}

void CDirtyRectFrame::ShareComposed(int32_t index)
{
    CCellState& cell = m_pCells[index];
    m_pComposedContent[index] = cell.m_Physical;
    cell.m_ComposedInFrame = true;
}

void CDirtyRectFrame::KeepComposed(int32_t index)
{
    CCellState& cell = m_pCells[index];
    if (!cell.m_ComposedInFrame)
        return;
    cell.m_ComposedInFrame = false;
    // The whole cell: outside the extents it was copied out at, the composed copy held
    // the same pixels already.
    const CIntRect area = CellRect(index);
    const size_t bytes = size_t(GetBytesPerPixel());
    const size_t offset = size_t(area.left) * bytes;
    const size_t rowBytes = size_t(area.GetWidth()) * bytes;
    for (int32_t y = area.top; y < area.bottom; ++y)
        CopyCellRow(ComposedRowAt(y, bytes) + offset, RowAt(y, bytes) + offset, rowBytes);
}

void CDirtyRectFrame::FindChanges()
{
    if (m_HistoryLength <= 0) {
        Settle();
        return;
    }
    // Settling moves pixels and marks nothing: the work grid is the same before it.
    m_WorkGrid.CopyFrom(m_pMarks[m_HistoryIndex]);
    m_WorkGrid.MergeFrom(m_pPreviousMarks[m_HistoryIndex]);
    m_WorkGridCurrent = true;
    m_RunsCurrent = false;
    // Without comparing, the marked cells are what is listed.
    if (!m_DetectChanges) {
        Settle();
        return;
    }
    SettleFindingChanges();
    // The grids have the work grid's shape, or no cells.
    CDirtyRectGrid& changes = m_pChanges[m_ChangeSlot];
    const bool mark = changes.HasCells();
    const bool share = m_pCells && m_Composed.GetPixels() && m_pPixels;
    const int32_t columns = m_WorkGrid.GetColumns();
    if (m_AllChanged) {
        // Every marked cell changed: taken over in one merge.
        changes.MergeFrom(m_WorkGrid);
        if (share)
            m_WorkGrid.ForEachDirtyCell(
                [&](int32_t column, int32_t row, const CDirtyCell&) { ShareComposed(row * columns + column); });
    } else {
        m_WorkGrid.ForEachDirtyCell([&](int32_t column, int32_t row, const CDirtyCell& extents) {
            if (!CellChanged(column, row, extents))
                return;
            const int32_t index = row * columns + column;
            if (mark)
                changes.MarkCellInside(index, row, column, extents);
            if (share)
                ShareComposed(index);
        });
    }
    m_ReportGrid.CopyFrom(m_pChanges[0]);
    for (int32_t i = 1; i < m_HistoryLength; ++i)
        m_ReportGrid.MergeFrom(m_pChanges[i]);
}

template <typename Run>
void CDirtyRectFrame::ForEachOutputRun(const CFrameInterface& output, int32_t offsetX, int32_t offsetY, Run run)
{
    if (m_HistoryLength <= 0)
        return;
    if (!m_WorkGridCurrent)
        FindChanges();
    CIntRect outputBounds;
    output.GetBounds(outputBounds);
    const int32_t outputWidth = output.GetWidth();
    const int32_t outputHeight = output.GetHeight();
    const COutputKey key{outputBounds, outputWidth, outputHeight, offsetX, offsetY, m_Width, m_Height};
    if (m_RunsCurrent && key == m_RunsKey) {
        for (const CCopyBlock& kept : m_Runs)
            run(kept.m_Source, kept.m_Target);
        return;
    }
    // Runs that cannot all be kept (no memory) are found again next time.
    m_Runs.RemoveAll();
    bool keptAll = true;
    const CDirtyRectGrid& listed = m_DetectChanges ? m_ReportGrid : m_WorkGrid;
    listed.ForEachRun([&](const CIntRect& cells) {
        CIntRect rect = cells;
        rect.right = Smallest(rect.right, outputWidth, m_Width);
        rect.bottom = Smallest(rect.bottom, outputHeight, m_Height);
        if (rect.IsEmpty())
            return;
        // The part of the moved rectangle the output holds, and the back buffer's
        // rectangle under it: what a draw at the offset writes, and nothing else.
        CIntRect target{ToInt32(int64_t(rect.left) + offsetX), ToInt32(int64_t(rect.top) + offsetY),
                        ToInt32(int64_t(rect.right) + offsetX), ToInt32(int64_t(rect.bottom) + offsetY)};
        if (!ClipBlitRects(outputBounds, rect, target) || target.IsEmpty())
            return;
        if (keptAll && m_Runs.Add(CCopyBlock{rect, target}) == m_Runs.GetCount())
            keptAll = false;
        run(rect, target);
    });
    m_RunsKey = key;
    m_RunsCurrent = keptAll;
}

const CValueArray<CIntRect>& CDirtyRectFrame::BuildUpdateRects(CFrameInterface& output, int32_t offsetX,
                                                                int32_t offsetY)
{
    CValueArray<CIntRect>& list = UpdateRectList();
    list.RemoveAll();
    ForEachOutputRun(output, offsetX, offsetY, [&list](const CIntRect&, const CIntRect& target) { list.Add(target); });
    return list;
}

void CDirtyRectFrame::CopyDirtyToOutput(CFrameInterface& output, int32_t offsetX, int32_t offsetY,
                                        CBlitType* blitType)
{
    if (m_pPixels && blitType) {
        // A plain frame draws each block as its Draw would, the steps that are the same
        // for every block (its bounds, the routine) taken once; other outputs draw
        // through their own Draw.
        const bool plain = typeid(output) == typeid(CFrame);
        CIntRect bounds;
        DrawRoutine routine = nullptr;
        if (plain && output.GetPixels()) {
            output.GetBounds(bounds);
            routine = blitType->FindDrawRoutine(this, &output);
        }
        const bool unscaled = blitType->IsUnscaled();
        const auto draw = [&](const CCopyBlock& block) {
            CIntRect sourceRect = block.m_Source;
            CIntRect destinationRect = block.m_Target;
            if (!plain)
                output.Draw(this, sourceRect, destinationRect, blitType);
            else if (routine && ClipDrawRects(bounds, m_OriginX, m_OriginY, m_Width, m_Height, unscaled, sourceRect,
                                              destinationRect))
                routine(this, sourceRect, &output, destinationRect, blitType);
        };
        m_CopyBlocks.Begin();
        const int32_t cellShift = m_WorkGrid.GetCellShiftY();
        ForEachOutputRun(output, offsetX, offsetY, [&](const CIntRect& rect, const CIntRect& target) {
            m_CopyBlocks.Add(rect.top >> cellShift, CCopyBlock{rect, target}, draw);
        });
        m_CopyBlocks.Finish(draw);
    }
}

void CDirtyRectFrame::EndFrame()
{
    if (m_HistoryLength > 0) {
        if (!m_WorkGridCurrent)
            FindChanges();
        // The marks become the previous marks, and the old previous marks, cleared,
        // the new marks.
        m_pPreviousMarks[m_HistoryIndex].Swap(m_pMarks[m_HistoryIndex]);
        m_pMarks[m_HistoryIndex].ClearAll();
        m_ChangeSlot = (m_ChangeSlot + 1) % m_HistoryLength;
        m_pChanges[m_ChangeSlot].ClearAll();
        m_AllChanged = false;
        m_WorkGridCurrent = false;
    }
}

void CDirtyRectFrame::RestoreRect(const CIntRect& rect)
{
    // FillRect takes hot-spot coordinates.
    const auto fill = [this](CIntRect pixels) {
        pixels.Offset(m_OriginX, m_OriginY);
        CFrame::FillRect(pixels, m_ClearColor);
    };
    CIntRect destination = rect;
    CIntRect source = rect;
    if (!ClipBlitRects(CIntRect{0, 0, m_Width, m_Height}, source, destination) || destination.IsEmpty())
        return;
    if (!m_pBackground) {
        fill(destination);
        return;
    }
    // The background should cover the whole buffer; where it does not, the clear
    // colour stands in, so nothing drawn stays behind.
    CIntRect covered = destination;
    if (!IntersectRects(CIntRect{0, 0, m_pBackground->GetWidth(), m_pBackground->GetHeight()}, covered) ||
        covered.IsEmpty()) {
        fill(destination);
        return;
    }
    if (!(covered == destination))
        fill(destination);
    CFrame::BlitClipped(m_pBackground, covered, covered, &GetNormalBlitType());
}

void CDirtyRectFrame::Clear()
{
    TrimPool();
    Settle();
    // Everything outside the drawn areas already shows the background, so a cell that
    // a run reaches holds the background all over once the run is restored.
    if (m_DeferredRestore) {
        // The cells the runs would reach: every dirty cell, its extents never empty.
        const int32_t columns = m_RestoreGrid.GetColumns();
        if (m_pCells)
            m_RestoreGrid.ForEachDirtyCell([&](int32_t column, int32_t row, const CDirtyCell&) {
                SetLogical(row * columns + column, m_BackgroundContent, nullptr, 0);
            });
        m_RestoreGrid.ClearAll();
        return;
    }
    m_RestoreGrid.ForEachRun([&](const CIntRect& run) {
        if (m_pCells)
            ForEachCellIn(run, [this](int32_t index) { KeepComposed(index); });
        RestoreRect(run);
        if (!m_pCells)
            return;
        ForEachCellIn(run, [this](int32_t index) {
            CCellState& cell = m_pCells[index];
            cell.m_Physical = cell.m_Logical = m_BackgroundContent;
            cell.m_pSource = nullptr;
        });
    });
    m_RestoreGrid.ClearAll();
}

CIntRect CDirtyRectFrame::PixelRect(int64_t left, int64_t top, int64_t right, int64_t bottom) const
{
    return CIntRect{ToInt32(left - m_OriginX), ToInt32(top - m_OriginY), ToInt32(right - m_OriginX),
                    ToInt32(bottom - m_OriginY)};
}

void CDirtyRectFrame::SetPixel(int32_t x, int32_t y, const CColor& color)
{
    const CIntRect area = PixelRect(x, y, int64_t(x) + 1, int64_t(y) + 1);
    PrepareArea(area);
    CFrame::SetPixel(x, y, color);
    TouchArea(area);
}

void CDirtyRectFrame::BlitClipped(CFrameInterface* source, const CIntRect& sourceRect,
                                  const CIntRect& destinationRect, CBlitType* blitType)
{
    // Drawn from itself: the pixels read are this frame's too.
    if (source && source->GetRealFrame() == this)
        PrepareArea(sourceRect);
    PrepareArea(destinationRect);
    CFrame::BlitClipped(source, sourceRect, destinationRect, blitType);
    TouchArea(destinationRect);
}

void CDirtyRectFrame::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor& color)
{
    const CIntRect area = PixelRect(x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, int64_t(x0 > x1 ? x0 : x1) + 1,
                                    int64_t(y0 > y1 ? y0 : y1) + 1);
    PrepareArea(area);
    CFrame::DrawLine(x0, y0, x1, y1, color);
    TouchArea(area);
}

void CDirtyRectFrame::DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor& color)
{
    // A line with a NaN end draws nothing and marks nothing.
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) {
        CFrame::DrawAntialiasedLine(x0, y0, x1, y1, color);
        return;
    }
    const float minX = x0 < x1 ? x0 : x1;
    const float minY = y0 < y1 ? y0 : y1;
    const float maxX = x0 > x1 ? x0 : x1;
    const float maxY = y0 > y1 ? y0 : y1;
    const CIntRect area = PixelRect(Round(minX) - 1, Round(minY) - 1, Round(maxX + 1.0f) + 1, Round(maxY + 1.0f) + 1);
    PrepareArea(area);
    CFrame::DrawAntialiasedLine(x0, y0, x1, y1, color);
    TouchArea(area);
}

void CDirtyRectFrame::FillRect(const CIntRect& rect, const CColor& color)
{
    const CIntRect area = PixelRect(rect.left, rect.top, rect.right, rect.bottom);
    // A fill blends only a 16-bit colour that is not opaque.
    const bool opaque = color.m_Alpha == 255 || GetBytesPerPixel() != 2;
    PrepareArea(area, opaque ? area : CIntRect{0, 0, 0, 0});
    CFrame::FillRect(rect, color);
    TouchArea(area);
}

void CDirtyRectFrame::FillColor(const CColor& color)
{
    PrepareArea(CIntRect{0, 0, m_Width, m_Height}, CIntRect{0, 0, m_Width, m_Height});
    CFrame::FillColor(color);
    MarkWhole();
}

void CDirtyRectFrame::FillByte(uint8_t value)
{
    PrepareArea(CIntRect{0, 0, m_Width, m_Height}, CIntRect{0, 0, m_Width, m_Height});
    CFrame::FillByte(value);
    MarkWhole();
}

void CDirtyRectFrame::ApplyColorTable(const CIntRect& rect, const CColorTable& table)
{
    const CIntRect area = PixelRect(rect.left, rect.top, rect.right, rect.bottom);
    PrepareArea(area);
    CFrame::ApplyColorTable(rect, table);
    TouchArea(area);
}

void CDirtyRectFrame::ClearRect(const CIntRect& rect)
{
    const CIntRect area = PixelRect(rect.left, rect.top, rect.right, rect.bottom);
    PrepareArea(area, area);
    CFrame::ClearRect(rect);
    TouchArea(area);
}

CClassDescriptor* CDirtyRectFrame::GetStaticDescriptor()
{
    return DescribeClass<CDirtyRectFrame, CFrame>("CDirtyRectFrame", 0.0f);
}

static CClassRegistrar s_Registrar(CDirtyRectFrame::GetStaticDescriptor());
