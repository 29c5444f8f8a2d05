// The routines of the tiled fills: pattern fills that wrap by masking, the
// re-texturing of two-layer frames in place, and frame tiling through the Normal type.
#include "blit/TiledFillBlitType.h"

#include "blit/NormalBlitType.h"
#include "blit/PixelAccess.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "graphics/frames/RleRows.h"

#include <cstddef>
#include <cstring>

namespace {

// A raw pattern frame as the fills read it: its rows and the masks of its size cut
// down to powers of two (its log2 fields, and never more than the size, so no mask
// reaches past the pattern).
struct CPattern
{
    const uint8_t* m_pPixels = nullptr;
    // Row starts are counted in pixels from m_pPixels, not in bytes; Row scales them by the pixel
    // size.
    const int32_t* m_pRows = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    // A mask can cover less than the pattern: 48 columns with a log2 of 6 give mask 31, so a
    // wrapping fill repeats columns 0 to 31 only.
    uint32_t m_WidthMask = 0;
    uint32_t m_HeightMask = 0;

    bool IsEmpty() const { return !m_pPixels || !m_pRows || m_Width <= 0 || m_Height <= 0; }
    // y has to be below m_Height; callers ensure it by masking with m_HeightMask or by comparing
    // with the height first.
    template <uint32_t Bytes>
    const uint8_t* Row(uint32_t y) const
    {
        return m_pPixels + ptrdiff_t(m_pRows[y]) * ptrdiff_t(Bytes);
    }
};

uint32_t MaskOf(int32_t log2, int32_t size)
{
    if (size <= 0)
        return 0;
    // The clamp keeps the shift within 0 to 30, then halving brings the period down to the size:
    // log2 5 with size 20 goes 32, 16 and returns 15. The loop stops at 1 at the latest, since
    // size is at least 1 here.
    uint32_t period = 1u << (log2 < 0 ? 0 : log2 > 30 ? 30 : log2);
    while (period > uint32_t(size))
        period >>= 1;
    return period - 1;
}

// The values follow the member order of CPattern; swapping width and height there would still
// compile and mix them up here.
CPattern PatternOf(const CFrameInterface& frame)
{
    return {frame.GetPixels(), frame.GetRowOffsets(), frame.GetWidth(), frame.GetHeight(),
            MaskOf(frame.GetWidthLog2(), frame.GetWidth()), MaskOf(frame.GetHeightLog2(), frame.GetHeight())};
}

// The row offset and left are both in pixels, so they are added before scaling to bytes. Nothing
// is clipped here: the rectangle has to lie inside the destination already.
uint8_t* DestinationRow(CFrameInterface& destination, int32_t y, int32_t left, uint32_t bytes)
{
    return destination.GetPixels() + (ptrdiff_t(destination.GetRowOffsets()[y]) + left) * ptrdiff_t(bytes);
}

// `count` pixels of a row: pattern pixel (phase + i) & mask of the pattern row. One
// period is copied from the pattern in at most two pieces, the rest doubles what the
// row already holds: the row repeats with the period, so its start serves any phase.
template <uint32_t Bytes>
void FillRowFromPattern(uint8_t* __restrict row, const uint8_t* __restrict pattern, uint32_t phase, uint32_t mask,
                        uint32_t count)
{
    // With mask 7, phase 6 and count 20, the period is 8, start 6 and head 2: pattern pixels 6 and
    // 7 are copied, then 0 to 5, then 8 pixels from the row's own start and a last piece of 4.
    const uint32_t period = mask + 1;
    const uint32_t first = count < period ? count : period;
    const uint32_t start = phase & mask;
    const uint32_t head = first < period - start ? first : period - start;
    std::memcpy(row, pattern + size_t(start) * Bytes, size_t(head) * Bytes);
    std::memcpy(row + size_t(head) * Bytes, pattern, size_t(first - head) * Bytes);
    for (uint32_t done = first; done < count;) {
        // A piece is never longer than the part already written, so the two ranges do not overlap,
        // as memcpy requires. Each copy starts at a multiple of the period, which keeps the repeat
        // in step.
        const uint32_t piece = done < count - done ? done : count - done;
        std::memcpy(row + size_t(done) * Bytes, row, size_t(piece) * Bytes);
        done += piece;
    }
}

// The fills by the pattern row of each destination row (none: the row is left).
template <uint32_t Bytes, typename PatternRow, typename RowFill>
void FillRows(CFrameInterface& destination, const CIntRect& destinationRect, PatternRow patternRow, RowFill fill)
{
    if (!destination.GetPixels() || !destination.GetRowOffsets())
        return;
    const int32_t width = destinationRect.GetWidth();
    for (int32_t j = 0; j < destinationRect.GetHeight() && width > 0; ++j) {
        if (const uint8_t* pattern = patternRow(j))
            fill(DestinationRow(destination, destinationRect.top + j, destinationRect.left, Bytes), pattern,
                 uint32_t(width));
    }
}

// Wraps in both directions. sourceRect supplies only the phase, through left and top. The unsigned
// conversion lets a negative phase wrap as well: top -1 with height mask 7 selects row 7 for the
// first destination row.
template <uint32_t Bytes>
void TiledFill(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
               const CIntRect& destinationRect)
{
    const CPattern pattern = PatternOf(*source);
    if (pattern.IsEmpty())
        return;
    FillRows<Bytes>(
        *destination, destinationRect,
        [&](int32_t j) { return pattern.Row<Bytes>((uint32_t(sourceRect.top) + uint32_t(j)) & pattern.m_HeightMask); },
        [&](uint8_t* row, const uint8_t* patternRow, uint32_t count) {
            FillRowFromPattern<Bytes>(row, patternRow, uint32_t(sourceRect.left), pattern.m_WidthMask, count);
        });
}

template <uint32_t Bytes>
void HorizontalTile(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                    const CIntRect& destinationRect)
{
    const CPattern pattern = PatternOf(*source);
    if (pattern.IsEmpty())
        return;
    FillRows<Bytes>(
        *destination, destinationRect,
        [&](int32_t j) -> const uint8_t* {
            // Rows do not wrap here: with top 40 and a pattern of 48 rows, the first 8 destination
            // rows are drawn and later ones keep their pixels. The sum is 64-bit so that it cannot
            // overflow.
            const int64_t y = int64_t(sourceRect.top) + j;
            return y >= 0 && y < pattern.m_Height ? pattern.Row<Bytes>(uint32_t(y)) : nullptr;
        },
        [&](uint8_t* row, const uint8_t* patternRow, uint32_t count) {
            FillRowFromPattern<Bytes>(row, patternRow, uint32_t(sourceRect.left), pattern.m_WidthMask, count);
        });
}

template <uint32_t Bytes>
void VerticalTile(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                  const CIntRect& destinationRect)
{
    const CPattern pattern = PatternOf(*source);
    if (pattern.IsEmpty())
        return;
    FillRows<Bytes>(
        *destination, destinationRect,
        [&](int32_t j) { return pattern.Row<Bytes>((uint32_t(sourceRect.top) + uint32_t(j)) & pattern.m_HeightMask); },
        [&](uint8_t* row, const uint8_t* patternRow, uint32_t count) {
            // Nothing repeats along the row, so the full width is the limit and not the masked
            // one: a 48-pixel pattern under a 100-pixel row writes 48 pixels from pattern column 0
            // and leaves the other 52 as they were.
            const uint32_t width = uint32_t(pattern.m_Width);
            std::memcpy(row, patternRow, size_t(count < width ? count : width) * Bytes);
        });
}

// The stored pixels of one plane of a run-length frame rewritten from the pattern,
// row by row, the packets walked as the drawers walk them.
void RetexturePlane(uint8_t* stream, const int32_t* rows, int32_t width, int32_t height, const CPattern& pattern,
                    const CIntRect& sourceRect)
{
    if (!stream || !rows)
        return;
    for (int32_t r = 0; r < height; ++r) {
        const CRleRowBytes bytes = RleRowBytes(stream, rows, r, height);
        // Rebuilding the position from stream gives a pointer that can be written through.
        uint8_t* p = stream + (bytes.m_pBegin - stream);
        const uint8_t* const end = bytes.m_pEnd;
        const uint8_t* patternRow = pattern.Row<2>((uint32_t(sourceRect.top) + uint32_t(r)) & pattern.m_HeightMask);
        uint32_t x = uint32_t(sourceRect.left);
        int32_t remaining = width;
        while (remaining > 0 && p < end) {
            const uint32_t control = *p++;
            // A skip stores no pixels but still moves x, which ties the pattern to frame columns:
            // with left 0 and mask 7, a skip of 5 and then a literal of 4 take pattern pixels 5,
            // 6, 7 and 0.
            if (control & kRleSkipFlag) {
                x += control & kRleSkipCountMask;
                remaining -= int32_t(control & kRleSkipCountMask);
                continue;
            }
            const uint32_t count = control & kRleCountMask;
            // A fill packet stores one pixel, so its whole run takes the pattern pixel of its
            // first column. Control bytes are left unchanged, so the stream keeps its length and
            // the row offsets stay valid.
            const uint32_t stored = (control & kRleLiteralFlag) ? count : 1;
            // A packet whose pixels would pass the end of the row stops that row only; the next
            // one starts from its own offset.
            if (size_t(end - p) < size_t(stored) * 2)
                break;
            // Pixels follow one-byte controls and can sit at odd addresses, hence memcpy instead
            // of a 16-bit access.
            for (uint32_t k = 0; k < stored; ++k, p += 2)
                std::memcpy(p, patternRow + size_t((x + k) & pattern.m_WidthMask) * 2, 2);
            x += count;
            remaining -= int32_t(count);
        }
    }
}

} // namespace

// The template argument in this and the following routines is the pixel size in bytes and has to
// match the depth the routine is registered for. Both frames must be non-null, as they are
// dereferenced unchecked.
void TiledFillBlit8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                       const CIntRect& destinationRect, CBlitType*)
{
    TiledFill<1>(source, sourceRect, destination, destinationRect);
}

void TiledFillBlit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                         const CIntRect& destinationRect, CBlitType*)
{
    TiledFill<2>(source, sourceRect, destination, destinationRect);
}

void TiledFillBlit24To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                         const CIntRect& destinationRect, CBlitType*)
{
    TiledFill<3>(source, sourceRect, destination, destinationRect);
}

void HorizontalTileBlit8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                            const CIntRect& destinationRect, CBlitType*)
{
    HorizontalTile<1>(source, sourceRect, destination, destinationRect);
}

void HorizontalTileBlit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType*)
{
    HorizontalTile<2>(source, sourceRect, destination, destinationRect);
}

void HorizontalTileBlit24To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                              const CIntRect& destinationRect, CBlitType*)
{
    HorizontalTile<3>(source, sourceRect, destination, destinationRect);
}

void VerticalTileBlit8To8(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                          const CIntRect& destinationRect, CBlitType*)
{
    VerticalTile<1>(source, sourceRect, destination, destinationRect);
}

void VerticalTileBlit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                            const CIntRect& destinationRect, CBlitType*)
{
    VerticalTile<2>(source, sourceRect, destination, destinationRect);
}

void VerticalTileBlit24To24(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                            const CIntRect& destinationRect, CBlitType*)
{
    VerticalTile<3>(source, sourceRect, destination, destinationRect);
}

void RetextureBlit16ToRleAlpha16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                                 const CIntRect&, CBlitType*)
{
    const CPattern pattern = PatternOf(*source);
    if (pattern.IsEmpty())
        return;
    // The whole frame is rewritten, whatever the destination rectangle. Both planes get the same
    // phase, so the pattern continues unbroken where pixels of one plane meet those of the other.
    const int32_t width = destination->GetWidth(), height = destination->GetHeight();
    RetexturePlane(destination->GetPixels(), destination->GetRowOffsets(), width, height, pattern, sourceRect);
    RetexturePlane(destination->GetPlane1Data(), destination->GetPlane1RowOffsets(), width, height, pattern,
                   sourceRect);
}

void FrameTilingBlit(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                     const CIntRect& destinationRect, CBlitType*)
{
    CIntRect bounds;
    source->GetBounds(bounds);
    bounds.Offset(-source->GetOriginX(), -source->GetOriginY());
    const int32_t width = bounds.GetWidth(), height = bounds.GetHeight();
    // Both sizes serve as steps below: a zero step would divide by zero in firstTile and keep the
    // loops from advancing.
    if (width <= 0 || height <= 0)
        return;
    // Tiles that end before the rectangle draw nothing: the walk starts at the last
    // tile that begins at or before it.
    const auto firstTile = [](int32_t phase, int32_t step) {
        // Phase 70 with step 32 gives -6, a tile starting 6 pixels before the rectangle; phase -10
        // gives 10, a first tile starting 10 pixels inside it.
        return phase > 0 ? -int32_t(phase % step) : -phase;
    };
    // Each tile drawn by the routine itself: a frame that marks what is drawn (the back
    // buffer) came here from its own BlitClipped, which marks the whole rectangle.
    CBlitType& normal = GetNormalBlitType();
    const DrawRoutine routine = normal.FindDrawRoutine(source, destination);
    if (!routine)
        return;
    // The counters are 64-bit so that adding a step past the last tile cannot overflow.
    for (int64_t y = firstTile(sourceRect.top, height); y < destinationRect.GetHeight(); y += height) {
        for (int64_t x = firstTile(sourceRect.left, width); x < destinationRect.GetWidth(); x += width) {
            CIntRect tile{destinationRect.left + int32_t(x), destinationRect.top + int32_t(y),
                          destinationRect.left + int32_t(x) + width, destinationRect.top + int32_t(y) + height};
            CIntRect sourceTile{0, 0, width, height};
            // Tiles at the edges can reach past the rectangle, so each is clipped to it; both tile
            // rectangles are built anew per tile, so no clipping carries over to the next.
            if (!ClipBlitRects(destinationRect, sourceTile, tile) || tile.IsEmpty())
                continue;
            // The routine came from the Normal type, so it is handed that type and not the one
            // this function was called with.
            routine(source, sourceTile, destination, tile, &normal);
        }
    }
}
