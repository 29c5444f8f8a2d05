#pragma once

#include "graphics/frames/Color.h"
#include "graphics/frames/DirtyRectGrid.h"
#include "graphics/frames/Frame.h"
#include "runtime/strings/ValueArray.h"

#include <cstdint>
#include <memory>

// The menu's back buffer: a frame whose drawing operations also mark what they touch,
// so that only the changed areas reach the host's buffer. Its origin is (0, 0), so
// hot-spot and pixel coordinates coincide.
//
// Each frame of a session the window tree draws into it (every drawing marks the
// current mark grid and the restore grid), BuildUpdateRects lists for the host the
// areas drawn this frame and the frame before, CopyDirtyToOutput copies the same
// areas into the host's buffer, and Clear puts the background back under everything
// drawn since the last restore. An area restored at the end of one frame is either
// drawn again in the next or reported there through the previous marks.
class CDirtyRectFrame : public CFrame
{
    ZM_DECLARE_CLASS(CDirtyRectFrame);

public:
    CDirtyRectFrame();
    ~CDirtyRectFrame() override;

    // N slots of mark grids (at least 1), of which the first is used; every grid is
    // sized to the frame anew and starts clean.
    void SetHistoryLength(int32_t length);
    // Create, grids to the new size, everything marked.
    void Resize(int32_t width, int32_t height, int32_t depth);
    // The frame restored under drawn areas (not owned; the caller keeps it alive and
    // covering the back buffer), or null for opaque black. Marks everything.
    void SetBackground(CFrameInterface* background);
    CFrameInterface* GetBackground() const { return m_pBackground; }
    // The next copy and the next restore cover the whole frame.
    void MarkAllDirty();
    // Marks the area (pixel coordinates) in the current marks and the restore grid:
    // what every drawing operation does.
    void MarkRect(const CIntRect& rect);

    // The areas drawn this frame and the frame before, each clipped to the output and
    // this frame, moved by the offset and clipped to the output's bounds: where
    // CopyDirtyToOutput writes. One list for the process, emptied by every call. The
    // marks stay.
    const CValueArray<CIntRect>& BuildUpdateRects(CFrameInterface& output, int32_t offsetX, int32_t offsetY);
    // Draws the same areas into the output at the offset with the blit type; then the
    // marks become the previous marks and the marks are cleared.
    void CopyDirtyToOutput(CFrameInterface& output, int32_t offsetX, int32_t offsetY, CBlitType* blitType);

    // The restore: every area drawn since the last restore gets the background back (or
    // the clear colour where there is no background), and nothing is marked.
    void Clear() override;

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
    // Every grid to the frame's size, clean.
    void ResizeGrids();
    // A rectangle in hot-spot coordinates, edges computed wide so none overflows.
    void MarkHotSpotRect(int64_t left, int64_t top, int64_t right, int64_t bottom);
    void MarkWhole();
    // The marks merged with the previous marks into the work grid; run(back buffer
    // rectangle, output rectangle) for each of its runs that reaches the output.
    template <typename Run>
    void ForEachOutputRun(const CFrameInterface& output, int32_t offsetX, int32_t offsetY, Run run);

    // A copy into the output that the runs of the next cell row may extend downwards:
    // runs of the same width stacked over several cell rows become one draw.
    struct CCopyBlock
    {
        CIntRect m_Source;
        CIntRect m_Target;
        bool m_Extended;
    };

    CColor m_ClearColor;
    CFrameInterface* m_pBackground = nullptr;
    int32_t m_HistoryIndex = 0;
    int32_t m_HistoryLength = 0;
    std::unique_ptr<CDirtyRectGrid[]> m_pMarks;
    std::unique_ptr<CDirtyRectGrid[]> m_pPreviousMarks;
    CDirtyRectGrid m_RestoreGrid;
    CDirtyRectGrid m_WorkGrid;
    // The work grid holds the marks merged with the previous marks as they are now (a
    // copy right after the list of update rectangles merges nothing again).
    bool m_WorkGridCurrent = false;
    // The runs of the work grid last found for an output: a copy right after the list
    // of update rectangles, for the same output bounds and offset, walks no grid again.
    struct COutputRun
    {
        CIntRect m_Source;
        CIntRect m_Target;
    };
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
    CValueArray<COutputRun> m_Runs;
    COutputKey m_RunsKey{};
    bool m_RunsCurrent = false;
    // The blocks open from the cell row above and those of the current row, in turns.
    CValueArray<CCopyBlock> m_Blocks[2];
};
