#pragma once

#include "graphics/frames/Color.h"
#include "graphics/frames/CopyBlockMerger.h"
#include "graphics/frames/DirtyRectGrid.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/RetainedDrawing.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/ValueArray.h"

#include <cstdint>
#include <memory>

// The menu's back buffer: a frame whose drawing operations also mark what they touch,
// so that only the changed areas reach the host's buffer. Its origin is (0, 0), so
// hot-spot and pixel coordinates coincide.
//
// Each frame of a session the window tree draws into it (every drawing marks the
// current mark grid and the restore grid), BuildUpdateRects lists for the host the
// areas that changed, CopyDirtyToOutput copies the same areas into the host's buffer,
// EndFrame begins the next frame of changes, and Clear puts the background back under
// everything drawn since the last restore.
//
// What changed: the cells marked this frame or the frame before (an area restored at
// the end of one frame is drawn again in the next or not). With change detection on,
// each is compared with the same cell of the last frame copied out, and a cell that
// came out the same is dropped. The frame keeps that last frame in a composed copy, a
// cell at a time and lazily: a changed cell stays in the back buffer until something
// is about to write it, and only then is copied across (so a full frame copies nothing
// twice). With a history of n frames a cell that changed in any of the last n is
// listed, so a host that draws into n buffers in turn has each brought up to date.
// Everything is listed after MarkAllDirty.
//
// Each cell also carries a content tag that names what is in it: the background, or
// what one drawing left there over a given content. A retained drawing
// (RetainedDrawing.h) whose key and whose cells under it are as when it was kept puts
// its tag on its cells without drawing; their pixels follow when something draws over
// them or when the frame is settled (before it is listed, copied or restored). With the
// restore deferred, Clear too only puts the background's tag on the cells, so an idle
// frame that draws the same as the one before moves no pixel at all. Pixels written
// other than through the drawing operations: PrepareRect first, then write, then
// MarkRect.
class CDirtyRectFrame : public CFrame
{
    ZM_DECLARE_CLASS(CDirtyRectFrame);

public:
    CDirtyRectFrame();
    ~CDirtyRectFrame() override;

    // N slots of mark grids (at least 1), of which the first is used, and the changes
    // of the last N frames; every grid is sized to the frame anew and starts clean.
    void SetHistoryLength(int32_t length);
    // Marked cells are compared with the last frame copied out, and only those that
    // differ are listed and copied (off: every marked cell is). Marks everything.
    void SetChangeDetection(bool detect);
    bool GetChangeDetection() const { return m_DetectChanges; }
    // Create, grids to the new size, everything marked.
    void Resize(int32_t width, int32_t height, int32_t depth);
    // The frame restored under drawn areas (not owned; the caller keeps it alive and
    // covering the back buffer), or null for opaque black. Marks everything.
    void SetBackground(CFrameInterface* background);
    CFrameInterface* GetBackground() const { return m_pBackground; }
    // The next copy and the next restore cover the whole frame, all of it counted as
    // changed.
    void MarkAllDirty();
    // Before pixels of the area (pixel coordinates) are written other than through the
    // drawing operations: what every drawing operation does first. (With change
    // detection, a cell written without it may be taken as unchanged.)
    void PrepareRect(const CIntRect& rect) { PrepareArea(rect); }
    // Marks the area (pixel coordinates) in the current marks and the restore grid, its
    // pixels taken as new: what every drawing operation does after it wrote.
    void MarkRect(const CIntRect& rect);

    // The areas that changed (see above), each clipped to the output and this frame,
    // moved by the offset and clipped to the output's bounds: where CopyDirtyToOutput
    // writes. One list for the process, emptied by every call. The marks stay.
    const CValueArray<CIntRect>& BuildUpdateRects(CFrameInterface& output, int32_t offsetX, int32_t offsetY);
    // Draws the same areas into the output at the offset with the blit type. The marks
    // stay until EndFrame.
    void CopyDirtyToOutput(CFrameInterface& output, int32_t offsetX, int32_t offsetY, CBlitType* blitType);
    // The frame's changes are out (listed and copied): the marks become the previous
    // marks, the marks are cleared and a new frame of changes begins. After the copy,
    // since the copy writes what the marks of this frame and the one before say.
    void EndFrame();

    // The restore: every area drawn since the last restore gets the background back (or
    // the clear colour where there is no background), and nothing is marked.
    void Clear() override;
    // Clear only tags the drawn cells with the background; their pixels follow later.
    void SetDeferredRestore(bool deferred) { m_DeferredRestore = deferred; }
    // Every cell whose pixels lag behind its tag gets them.
    void Settle();

    // The drawing operations, marking what they touch.
    void SetPixel(int32_t x, int32_t y, const CColor& color) override;
    void BlitClipped(CFrameInterface* source, const CIntRect& sourceRect, const CIntRect& destinationRect,
                     CBlitType* blitType) override;
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor& color) override;
    void DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor& color) override;
    void FillRect(const CIntRect& rect, const CColor& color) override;
    void FillColor(const CColor& color) override;
    void FillByte(uint8_t value) override;
    void ApplyColorTable(const CIntRect& rect, const CColorTable& table) override;
    void ClearRect(const CIntRect& rect) override;

    int32_t GetHistoryLength() const { return m_HistoryLength; }
    const CDirtyRectGrid& GetMarks() const { return m_pMarks[m_HistoryIndex]; }
    const CDirtyRectGrid& GetPreviousMarks() const { return m_pPreviousMarks[m_HistoryIndex]; }
    const CDirtyRectGrid& GetRestoreGrid() const { return m_RestoreGrid; }

private:
    friend class CRetainedDraw;
    friend class CRetainedDrawing;

    // What a cell holds and what it should hold: content tags, equal for equal pixels.
    // A cell whose logical content is not yet in its pixels takes it from the
    // background (no source) or from the retained drawing that left it.
    struct CCellState
    {
        uint64_t m_Physical;
        uint64_t m_Logical;
        CRetainedDrawing* m_pSource;
        uint32_t m_Slot;
        bool m_Listed;
        // The cell's part of the last frame copied out is still in the back buffer,
        // which has not written the cell since; otherwise it is in the composed copy.
        bool m_ComposedInFrame;
        // Found changed as the frame settled (SettleFindingChanges), before its pixels
        // were written: its part of the last frame copied out was not kept.
        bool m_FoundChanged;
    };

    // Per-cell state for the current size; without memory no cell is tagged, nothing is
    // retained and every marked cell counts as changed.
    void ResizeCells();
    void FreeCells();
    CIntRect CellRect(int32_t index) const;
    // Calls visit(index) for every cell the rectangle (pixel coordinates) reaches.
    template <typename Visit>
    void ForEachCellIn(const CIntRect& rect, Visit visit) const;
    // Before a drawing operation writes (or reads) the area: its cells get the pixels of
    // their logical content, and a retained drawing being recorded learns what lay
    // under the cells it reaches first. A cell that lies whole in `overwritten` (the
    // part of the area the operation writes every pixel of without reading one) gets
    // no pixels first.
    void PrepareArea(const CIntRect& rect, const CIntRect& overwritten = CIntRect{0, 0, 0, 0});
    // After it: the cells hold new content, marked.
    void TouchArea(const CIntRect& rect);
    void Materialize(int32_t index);
    // A retained drawing keeps its cells' pixels whole cell after whole cell, each cell
    // this many bytes; CopyCellSlot moves a cell's pixels into its slot there, or back
    // into the back buffer.
    size_t CellSlotBytes() const;
    void CopyCellSlot(int32_t index, uint8_t* slot, bool intoFrame);
    void SetLogical(int32_t index, uint64_t content, CRetainedDrawing* source, uint32_t slot)
    {
        CCellState& cell = m_pCells[index];
        cell.m_Logical = content;
        cell.m_pSource = source;
        cell.m_Slot = slot;
        // Listed for the next settle, each cell once: the list has room for all.
        if (cell.m_Physical != content && !cell.m_Listed) {
            m_pLagging[m_LaggingCount++] = index;
            cell.m_Listed = true;
        }
    }

    // The retained drawings kept over this back buffer.
    bool ReplayRetained(CRetainedDrawing& drawing, const CDrawKey& key);
    void BeginRetained(CRetainedDrawing& drawing, const CDrawKey& key);
    void EndRetained(CRetainedDrawing& drawing);
    // Each cell of the drawing holds what it was drawn over.
    bool UnderIsAsKept(const CRetainedDrawing& drawing) const;
    void Link(CRetainedDrawing& drawing);
    // The pool of what kept drawings left when they went, oldest first: a drawing that
    // goes while kept leaves its content to a pooled drawing, and a drawing whose key
    // and cells match a pooled one takes it back and stands in. Trimmed at every
    // restore to about one and a half back buffers' pixels, the page left last kept
    // whole.
    void PoolRetained(CRetainedDrawing& drawing);
    bool ReplayPooled(CRetainedDrawing& drawing, const CDrawKey& key);
    void TrimPool();
    // Out of the pool, the caller's to delete.
    CRetainedDrawing* TakePooled(uint32_t index);
    void FreePool();
    // No cell takes its pixels from the drawing any more, and it leaves the list.
    void Release(CRetainedDrawing& drawing);
    void Unlink(CRetainedDrawing& drawing);

    // Compares the marked cells with the last frame copied out (once per frame of
    // marks) and merges the changes of the history into the report grid.
    void FindChanges();
    // Settle, for the work grid just made: a cell that takes a kept drawing's pixels
    // over its part of the last frame copied out has them compared first, over the
    // cell's extents, and when they differ that part is not kept (the cell is listed
    // and shared as copied out at once).
    void SettleFindingChanges();
    bool SlotDiffers(int32_t index, const uint8_t* slot, const CDirtyCell& extents) const;
    bool CellChanged(int32_t column, int32_t row, const CDirtyCell& extents);
    // The part of the frame a cell's extents cover.
    CIntRect ExtentsRect(int32_t column, int32_t row, const CDirtyCell& extents) const;
    // The cell as it is now becomes the last frame's copied out: left in the back buffer
    // until KeepComposed, which each write of the cell's pixels comes after. Only with
    // cells, the composed copy and pixels.
    void ShareComposed(int32_t index);
    void KeepComposed(int32_t index);
    // Every grid to the frame's size, clean.
    void ResizeGrids();
    // A rectangle in hot-spot coordinates, in pixel coordinates; edges computed wide so
    // none overflows.
    CIntRect PixelRect(int64_t left, int64_t top, int64_t right, int64_t bottom) const;
    void MarkWhole();
    // The background (or the clear colour where it does not reach) into the rectangle,
    // unmarked.
    void RestoreRect(const CIntRect& rect);
    // Row y of the back buffer and of the composed copy, pixels of that many bytes.
    uint8_t* RowAt(int32_t y, size_t bytes) const { return m_pPixels + size_t(m_pRowOffsets[y]) * bytes; }
    uint8_t* ComposedRowAt(int32_t y, size_t bytes) const
    {
        return m_Composed.m_pPixels + size_t(m_Composed.m_pRowOffsets[y]) * bytes;
    }
    // The changes found (FindChanges); run(back buffer rectangle, output rectangle) for
    // each of their runs that reaches the output.
    template <typename Run>
    void ForEachOutputRun(const CFrameInterface& output, int32_t offsetX, int32_t offsetY, Run run);

    CColor m_ClearColor;
    CFrameInterface* m_pBackground = nullptr;
    int32_t m_HistoryIndex = 0;
    int32_t m_HistoryLength = 0;
    std::unique_ptr<CDirtyRectGrid[]> m_pMarks;
    std::unique_ptr<CDirtyRectGrid[]> m_pPreviousMarks;
    CDirtyRectGrid m_RestoreGrid;
    // The marks merged with the previous marks: the cells that may have changed.
    CDirtyRectGrid m_WorkGrid;
    // The cells that changed in each of the last N frames (the current one first after
    // m_ChangeSlot), and all of them merged: what is listed and copied when comparing
    // (otherwise the work grid is).
    std::unique_ptr<CDirtyRectGrid[]> m_pChanges;
    int32_t m_ChangeSlot = 0;
    CDirtyRectGrid m_ReportGrid;
    // The report grid holds the changes as they are now (nothing marked since).
    bool m_WorkGridCurrent = false;
    // Everything counts as changed until the next copy.
    bool m_AllChanged = false;
    bool m_DetectChanges = false;
    // The last frame copied out, and the content tag of each of its cells.
    CFrame m_Composed;
    uint64_t* m_pComposedContent = nullptr;

    CCellState* m_pCells = nullptr;
    int32_t m_CellCount = 0;
    // Cells whose pixels may lag behind their logical content, each once (room for
    // every cell).
    int32_t* m_pLagging = nullptr;
    int32_t m_LaggingCount = 0;
    uint64_t m_BackgroundContent = 0;
    bool m_DeferredRestore = false;
    CRetainedDrawing* m_pRecording = nullptr;
    uint64_t m_RecordingContent = 0;
    // The recording cannot be kept (a cell of unknown content, no memory).
    bool m_RecordingSpoiled = false;
    CRetainedDrawing* m_pRetained = nullptr;
    CGrowArray<CRetainedDrawing*> m_Pool;
    size_t m_PoolBytes = 0;
    // Where the drawings of the page left last begin in the pool: those that went
    // between two trims (true while such drawings are going).
    uint32_t m_LastPageStart = 0;
    bool m_PoolingPage = false;
    // The runs of the work grid last found for an output: a copy right after the list
    // of update rectangles, for the same output bounds and offset, walks no grid again.
    struct COutputKey
    {
        CIntRect m_Bounds;
        int32_t m_Width;
        int32_t m_Height;
        int32_t m_OffsetX;
        int32_t m_OffsetY;
        int32_t m_FrameWidth;
        int32_t m_FrameHeight;
        bool operator==(const COutputKey&) const = default;
    };
    CValueArray<CCopyBlock> m_Runs;
    COutputKey m_RunsKey{};
    bool m_RunsCurrent = false;
    CCopyBlockMerger m_CopyBlocks;
};
