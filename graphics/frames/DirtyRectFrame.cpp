#include "graphics/frames/DirtyRectFrame.h"

#include "blit/NormalBlitType.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

#include <cmath>
#include <limits>
#include <new>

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
    SetHistoryLength(3);
}

CDirtyRectFrame::~CDirtyRectFrame() { ReleaseDeclaredProperties(); }

void CDirtyRectFrame::DeclareProperties(CPropertyDeclarer<CDirtyRectFrame>&) {}

void CDirtyRectFrame::SetHistoryLength(int32_t length)
{
    if (length < 1)
        length = 1;
    std::unique_ptr<CDirtyRectGrid[]> marks(new (std::nothrow) CDirtyRectGrid[size_t(length)]);
    std::unique_ptr<CDirtyRectGrid[]> previous(new (std::nothrow) CDirtyRectGrid[size_t(length)]);
    // Without memory for the new slots the old ones stay, made clean.
    if (marks && previous) {
        m_pMarks = std::move(marks);
        m_pPreviousMarks = std::move(previous);
        m_HistoryLength = length;
    }
    m_HistoryIndex = 0;
    ResizeGrids();
}

void CDirtyRectFrame::ResizeGrids()
{
    for (int32_t i = 0; i < m_HistoryLength; ++i) {
        m_pMarks[i].Resize(m_Width, m_Height);
        m_pPreviousMarks[i].Resize(m_Width, m_Height);
    }
    m_WorkGrid.Resize(m_Width, m_Height);
    m_RestoreGrid.Resize(m_Width, m_Height);
    m_WorkGridCurrent = false;
}

void CDirtyRectFrame::Resize(int32_t width, int32_t height, int32_t depth)
{
    Create(width, height, depth);
    ResizeGrids();
    MarkAllDirty();
}

void CDirtyRectFrame::SetBackground(CFrameInterface* background)
{
    m_pBackground = background;
    MarkAllDirty();
}

void CDirtyRectFrame::MarkAllDirty()
{
    for (int32_t i = 0; i < m_HistoryLength; ++i)
        m_pMarks[i].MarkAll();
    m_RestoreGrid.MarkAll();
    m_WorkGridCurrent = false;
}

void CDirtyRectFrame::MarkRect(const CIntRect& rect)
{
    if (m_HistoryLength > 0)
        m_pMarks[m_HistoryIndex].MarkRect(rect);
    m_RestoreGrid.MarkRect(rect);
    m_WorkGridCurrent = false;
}

void CDirtyRectFrame::MarkHotSpotRect(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    MarkRect(CIntRect{ToInt32(left - m_OriginX), ToInt32(top - m_OriginY), ToInt32(right - m_OriginX),
                      ToInt32(bottom - m_OriginY)});
}

void CDirtyRectFrame::MarkWhole()
{
    if (m_HistoryLength > 0)
        m_pMarks[m_HistoryIndex].MarkAll();
    m_RestoreGrid.MarkAll();
    m_WorkGridCurrent = false;
}

template <typename Run>
void CDirtyRectFrame::ForEachOutputRun(const CFrameInterface& output, int32_t offsetX, int32_t offsetY, Run run)
{
    if (m_HistoryLength <= 0)
        return;
    if (!m_WorkGridCurrent) {
        m_WorkGrid.CopyFrom(m_pMarks[m_HistoryIndex]);
        m_WorkGrid.MergeFrom(m_pPreviousMarks[m_HistoryIndex]);
        m_WorkGridCurrent = true;
        m_RunsCurrent = false;
    }
    CIntRect outputBounds;
    output.GetBounds(outputBounds);
    const int32_t outputWidth = output.GetWidth();
    const int32_t outputHeight = output.GetHeight();
    const COutputKey key{outputBounds, outputWidth, outputHeight, offsetX, offsetY, m_Width, m_Height};
    if (m_RunsCurrent && key == m_RunsKey) {
        for (const COutputRun& kept : m_Runs)
            run(kept.m_Source, kept.m_Target);
        return;
    }
    // Runs that cannot all be kept (no memory) are found again next time.
    m_Runs.RemoveAll();
    bool keptAll = true;
    m_WorkGrid.ForEachRun([&](const CIntRect& cells) {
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
        if (keptAll && m_Runs.Add(COutputRun{rect, target}) == m_Runs.GetCount())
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
        const auto draw = [&](const CCopyBlock& block) {
            CIntRect sourceRect = block.m_Source;
            CIntRect destinationRect = block.m_Target;
            output.Draw(this, sourceRect, destinationRect, blitType);
        };
        // The runs come row by row, each row's from left to right; a block open from
        // the row above is extended by a run just below it with the same left and
        // right edges, and drawn once no run extends it.
        int32_t open = 0;
        m_Blocks[0].RemoveAll();
        m_Blocks[1].RemoveAll();
        const auto endRow = [&]() {
            for (const CCopyBlock& block : m_Blocks[open])
                if (!block.m_Extended)
                    draw(block);
            m_Blocks[open].RemoveAll();
            open ^= 1;
        };
        // A block that cannot be kept (no memory) is drawn at once.
        const auto keep = [&](const CCopyBlock& block) {
            CValueArray<CCopyBlock>& next = m_Blocks[open ^ 1];
            if (next.Add(block) == next.GetCount())
                draw(block);
        };
        const int32_t cellHeight = m_WorkGrid.GetCellHeight();
        int32_t row = -2;
        uint32_t scan = 0;
        ForEachOutputRun(output, offsetX, offsetY, [&](const CIntRect& rect, const CIntRect& target) {
            const int32_t runRow = rect.top / cellHeight;
            if (runRow != row) {
                endRow();
                if (runRow != row + 1)
                    endRow();
                row = runRow;
                scan = 0;
            }
            CValueArray<CCopyBlock>& above = m_Blocks[open];
            while (scan < above.GetCount() && above[scan].m_Source.left < rect.left)
                ++scan;
            if (scan < above.GetCount()) {
                CCopyBlock& block = above[scan];
                if (block.m_Source.left == rect.left && block.m_Source.right == rect.right &&
                    block.m_Source.bottom == rect.top && block.m_Target.left == target.left &&
                    block.m_Target.right == target.right && block.m_Target.bottom == target.top) {
                    block.m_Extended = true;
                    CCopyBlock longer = block;
                    longer.m_Source.bottom = rect.bottom;
                    longer.m_Target.bottom = target.bottom;
                    longer.m_Extended = false;
                    keep(longer);
                    ++scan;
                    return;
                }
            }
            keep(CCopyBlock{rect, target, false});
        });
        endRow();
        endRow();
    }
    if (m_HistoryLength > 0) {
        m_pPreviousMarks[m_HistoryIndex].CopyFrom(m_pMarks[m_HistoryIndex]);
        m_pMarks[m_HistoryIndex].ClearAll();
        m_WorkGridCurrent = false;
    }
}

void CDirtyRectFrame::Clear()
{
    const CIntRect bounds{0, 0, m_Width, m_Height};
    // FillRect takes hot-spot coordinates.
    const auto fill = [this](CIntRect pixels) {
        pixels.Offset(m_OriginX, m_OriginY);
        CFrame::FillRect(pixels, m_ClearColor);
    };
    m_RestoreGrid.ForEachRun([&](const CIntRect& run) {
        CIntRect destination = run;
        CIntRect source = run;
        if (!ClipBlitRects(bounds, source, destination) || destination.IsEmpty())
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
    });
    m_RestoreGrid.ClearAll();
}

void CDirtyRectFrame::SetPixel(int32_t x, int32_t y, const CColor& color)
{
    MarkHotSpotRect(x, y, int64_t(x) + 1, int64_t(y) + 1);
    CFrame::SetPixel(x, y, color);
}

void CDirtyRectFrame::BlitClipped(CFrameInterface* source, const CIntRect& sourceRect,
                                  const CIntRect& destinationRect, CBlitType* blitType)
{
    CFrame::BlitClipped(source, sourceRect, destinationRect, blitType);
    MarkRect(destinationRect);
}

void CDirtyRectFrame::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor& color)
{
    MarkHotSpotRect(x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, int64_t(x0 > x1 ? x0 : x1) + 1,
                    int64_t(y0 > y1 ? y0 : y1) + 1);
    CFrame::DrawLine(x0, y0, x1, y1, color);
}

void CDirtyRectFrame::DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor& color)
{
    // A line with a NaN end draws nothing and marks nothing.
    if (!std::isnan(x0) && !std::isnan(y0) && !std::isnan(x1) && !std::isnan(y1)) {
        const float minX = x0 < x1 ? x0 : x1;
        const float minY = y0 < y1 ? y0 : y1;
        const float maxX = x0 > x1 ? x0 : x1;
        const float maxY = y0 > y1 ? y0 : y1;
        MarkHotSpotRect(Round(minX) - 1, Round(minY) - 1, Round(maxX + 1.0f) + 1, Round(maxY + 1.0f) + 1);
    }
    CFrame::DrawAntialiasedLine(x0, y0, x1, y1, color);
}

void CDirtyRectFrame::FillRect(const CIntRect& rect, const CColor& color)
{
    MarkHotSpotRect(rect.left, rect.top, rect.right, rect.bottom);
    CFrame::FillRect(rect, color);
}

void CDirtyRectFrame::FillColor(const CColor& color)
{
    MarkWhole();
    CFrame::FillColor(color);
}

void CDirtyRectFrame::FillByte(uint8_t value)
{
    MarkWhole();
    CFrame::FillByte(value);
}

void CDirtyRectFrame::ApplyColorTable(const CIntRect& rect, const CColorTable& table)
{
    MarkHotSpotRect(rect.left, rect.top, rect.right, rect.bottom);
    CFrame::ApplyColorTable(rect, table);
}

void CDirtyRectFrame::ClearRect(const CIntRect& rect)
{
    MarkHotSpotRect(rect.left, rect.top, rect.right, rect.bottom);
    CFrame::ClearRect(rect);
}

CClassDescriptor* CDirtyRectFrame::GetStaticDescriptor()
{
    return DescribeClass<CDirtyRectFrame, CFrame>("CDirtyRectFrame", 0.0f);
}

static CClassRegistrar s_Registrar(CDirtyRectFrame::GetStaticDescriptor());
