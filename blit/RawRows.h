#pragma once

#include "blit/PixelAccess.h"
#include "graphics/frames/FrameInterface.h"
#include "graphics/frames/IntRect.h"

#include <cstddef>
#include <cstdint>

// The row walk of the raw drawers: source row top + i onto destination row top + i,
// each found through its frame's row-offset table (element offsets), for the height
// of the destination rectangle. `row` gets the destination's and the source's first
// pixel of the row and the width, or of all rows at once when they lie one after the
// other in both frames; frames without pixels draw nothing.
//
// Rows are merged only when the row function gives every pixel the same result
// wherever it stands in its row (kMergeRows); a function whose rounding depends on a
// pixel's place in the row walks every row apart.
enum class ERowWalk
{
    kMergeRows,
    kRowByRow,
};

template <uint32_t SourceBytes, uint32_t DestinationBytes, ERowWalk Walk = ERowWalk::kMergeRows,
          typename RowFunction>
void ForEachRawRow(const CFrameInterface& source, const CIntRect& sourceRect, CFrameInterface& destination,
                   const CIntRect& destinationRect, RowFunction row)
{
    const uint8_t* const sourcePixels = source.GetPixels();
    const int32_t* const sourceRows = source.GetRowOffsets();
    uint8_t* const destinationPixels = destination.GetPixels();
    const int32_t* const destinationRows = destination.GetRowOffsets();
    if (!sourcePixels || !sourceRows || !destinationPixels || !destinationRows)
        return;
    const int32_t width = destinationRect.GetWidth();
    const int32_t height = destinationRect.GetHeight();
    if (width <= 0 || height <= 0)
        return;
    // Rows that follow each other without a gap in both frames are one long row.
    const auto isBlock = [height, width](const int32_t* rows, int32_t top) {
        return int64_t(rows[top + height - 1]) - rows[top] == int64_t(height - 1) * width &&
               (height == 1 || rows[top + 1] - rows[top] == width);
    };
    if (Walk == ERowWalk::kMergeRows && height > 1 && isBlock(sourceRows, sourceRect.top) &&
        isBlock(destinationRows, destinationRect.top)) {
        row(destinationPixels + (ptrdiff_t(destinationRows[destinationRect.top]) + destinationRect.left) *
                                    ptrdiff_t(DestinationBytes),
            sourcePixels + (ptrdiff_t(sourceRows[sourceRect.top]) + sourceRect.left) * ptrdiff_t(SourceBytes),
            uint32_t(width) * uint32_t(height));
        return;
    }
    // Everything the loop needs in locals: the row function may write through any
    // pointer, which would make the compiler read the rectangles again every row.
    const int32_t* s = sourceRows + sourceRect.top;
    const int32_t* d = destinationRows + destinationRect.top;
    const uint8_t* const sourceLeft = sourcePixels + ptrdiff_t(sourceRect.left) * ptrdiff_t(SourceBytes);
    uint8_t* const destinationLeft = destinationPixels + ptrdiff_t(destinationRect.left) * ptrdiff_t(DestinationBytes);
    for (const int32_t* const end = d + height; d != end; ++s, ++d)
        row(destinationLeft + ptrdiff_t(*d) * ptrdiff_t(DestinationBytes), sourceLeft + ptrdiff_t(*s) * ptrdiff_t(SourceBytes),
            uint32_t(width));
}

// One row through a per-pixel operation: op(old destination pixel, source pixel) is
// the new destination pixel.
template <typename Source, typename Destination, typename PixelOp>
void ConvertRow(uint8_t* __restrict destination, const uint8_t* __restrict source, uint32_t count, PixelOp op)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* d = destination + size_t(i) * Destination::kBytes;
        Destination::Store(d, op(Destination::Load(d), Source::Load(source + size_t(i) * Source::kBytes)));
    }
}

// The raw draw of a per-pixel operation.
template <typename Source, typename Destination, typename PixelOp>
void ConvertRawRows(const CFrameInterface& source, const CIntRect& sourceRect, CFrameInterface& destination,
                    const CIntRect& destinationRect, PixelOp op)
{
    ForEachRawRow<Source::kBytes, Destination::kBytes>(
        source, sourceRect, destination, destinationRect,
        [op](uint8_t* d, const uint8_t* s, uint32_t count) { ConvertRow<Source, Destination>(d, s, count, op); });
}
