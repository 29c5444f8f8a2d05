#pragma once

#include "blit/PixelAccess.h"
#include "blit/SpanTables.h"
#include "graphics/frames/FrameInterface.h"
#include "graphics/frames/IntRect.h"
#include "graphics/frames/RleRows.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The packet decoder of the run-length drawers (row format in RleRows.h): it walks the
// packets of each source row of a layer and hands every visible literal or fill packet
// to one span routine, entry n of the layer's table for n visible pixels, with the
// destination pixel of the packet's first visible column.
//
// The clipped form passes over the pixels left of the destination rectangle (their
// data and alpha bytes consumed) and cuts a packet at its right edge; the full-width
// form, taken when the source rectangle spans whole rows, has no left test. Both stop
// a row as soon as its pixels reach the right edge, and both stop at the end of the
// row's bytes: a packet whose data is missing ends the row, and the right edge bounds
// every span even of a row whose packets cover more than the width.

// One layer of a run-length source: a colour plane, and for the alpha layer of a
// two-layer frame its parallel alpha stream.
struct CRleLayer
{
    const uint8_t* m_pColors = nullptr;
    const int32_t* m_pColorRows = nullptr;
    const uint8_t* m_pAlpha = nullptr;
    const int32_t* m_pAlphaRows = nullptr;
};

inline CRleLayer OpaqueLayerOf(const CFrameInterface& frame) { return {frame.GetPixels(), frame.GetRowOffsets()}; }

inline CRleLayer AlphaLayerOf(const CFrameInterface& frame)
{
    return {frame.GetPlane1Data(), frame.GetPlane1RowOffsets(), frame.GetPlane2Data(), frame.GetPlane2RowOffsets()};
}

// Plane 0 to 4 of a five-plane frame.
inline CRleLayer PlaneOf(const CFrameInterface& frame, int32_t plane)
{
    switch (plane) {
    case 0:
        return {frame.GetPixels(), frame.GetRowOffsets()};
    case 1:
        return {frame.GetPlane1Data(), frame.GetPlane1RowOffsets()};
    case 2:
        return {frame.GetPlane2Data(), frame.GetPlane2RowOffsets()};
    case 3:
        return {frame.GetPlane3Data(), frame.GetPlane3RowOffsets()};
    case 4:
        return {frame.GetPlane4Data(), frame.GetPlane4RowOffsets()};
    default:
        return {};
    }
}

// The span routines of a layer: copy and fill shapes for a layer without alpha bytes.
struct CPlainSpans
{
    static constexpr bool kWithAlpha = false;

    const CSpanTable& m_Literal;
    const CSpanTable& m_Fill;

    void Literal(uint8_t* destination, const uint8_t* source, const uint8_t*, uint32_t count) const
    {
        m_Literal[count].m_pCopy(destination, source, count);
    }
    void Fill(uint8_t* destination, uint32_t color, uint32_t, uint32_t count) const
    {
        m_Fill[count].m_pFill(destination, color, count);
    }
};

// Tables 10 and 11 (the 16-bit copy and fill) done in place, without the call: the
// opaque layer of a two-layer 16-bit frame at full opacity, the most drawn of all.
struct CCopyFill16Spans
{
    static constexpr bool kWithAlpha = false;

    // `bytes` bytes (an even number) from the bytes `from(at)` gives for offset `at`:
    // 8 pixels or more 16 bytes at a time and the last 16 once more over what is done,
    // fewer by two overlapping moves of 8, 4 or 2 bytes.
    template <typename From>
    static void Move(uint8_t* destination, size_t bytes, From from)
    {
        const auto move = [&](size_t at, auto size) {
            uint8_t piece[decltype(size)::value];
            std::memcpy(piece, from(at), sizeof piece);
            std::memcpy(destination + at, piece, sizeof piece);
        };
        using C16 = std::integral_constant<size_t, 16>;
        using C8 = std::integral_constant<size_t, 8>;
        using C4 = std::integral_constant<size_t, 4>;
        using C2 = std::integral_constant<size_t, 2>;
        if (bytes >= 16) {
            for (size_t done = 0; done + 16 < bytes; done += 16)
                move(done, C16{});
            move(bytes - 16, C16{});
        } else if (bytes >= 8) {
            move(0, C8{});
            move(bytes - 8, C8{});
        } else if (bytes >= 4) {
            move(0, C4{});
            move(bytes - 4, C4{});
        } else if (bytes == 2) {
            move(0, C2{});
        }
    }
    static void Literal(uint8_t* destination, const uint8_t* source, const uint8_t*, uint32_t count)
    {
        Move(destination, size_t(count) * 2, [source](size_t at) { return source + at; });
    }
    // Every piece of the fill starts on a pixel, so eight copies of the pixel serve all.
    static void Fill(uint8_t* destination, uint32_t color, uint32_t, uint32_t count)
    {
        uint8_t eight[16];
        FillPixels<2>(eight, color, 8);
        Move(destination, size_t(count) * 2, [&eight](size_t) -> const uint8_t* { return eight; });
    }
};

// The alpha shapes for the alpha layer of a two-layer frame.
struct CAlphaSpans
{
    static constexpr bool kWithAlpha = true;

    const CSpanTable& m_Literal;
    const CSpanTable& m_Fill;

    void Literal(uint8_t* destination, const uint8_t* source, const uint8_t* alpha, uint32_t count) const
    {
        m_Literal[count].m_pCopyAlpha(destination, source, alpha, count);
    }
    void Fill(uint8_t* destination, uint32_t color, uint32_t alpha, uint32_t count) const
    {
        m_Fill[count].m_pFillAlpha(destination, color, alpha, count);
    }
};

// One row: `row` addresses destination column 0, x is the destination column of the
// row's first source pixel, [left, right) the columns drawn.
template <uint32_t SourceBytes, uint32_t DestinationBytes, bool Clipped, typename Spans>
void DrawRleRow(CRleRowBytes colors, CRleRowBytes alpha, uint8_t* row, int32_t x, int32_t left, int32_t right,
                Spans spans)
{
    const uint8_t* p = colors.m_pBegin;
    const uint8_t* const end = colors.m_pEnd;
    const uint8_t* a = alpha.m_pBegin;
    while (x < right && p < end) {
        const uint32_t control = *p++;
        if (control & kRleSkipFlag) {
            x += int32_t(control & kRleSkipCountMask);
            continue;
        }
        const uint32_t count = control & kRleCountMask;
        int32_t first = x;
        x += int32_t(count);
        if (control & kRleLiteralFlag) {
            const size_t bytes = size_t(count) * SourceBytes;
            if (size_t(end - p) < bytes)
                return;
            if constexpr (Spans::kWithAlpha) {
                if (size_t(alpha.m_pEnd - a) < count)
                    return;
            }
            const uint8_t* pixels = p;
            const uint8_t* alphas = a;
            p += bytes;
            if constexpr (Spans::kWithAlpha)
                a += count;
            if constexpr (Clipped) {
                if (first < left) {
                    if (x <= left)
                        continue;
                    pixels += size_t(left - first) * SourceBytes;
                    if constexpr (Spans::kWithAlpha)
                        alphas += left - first;
                    first = left;
                }
            }
            const int32_t last = x < right ? x : right;
            spans.Literal(row + ptrdiff_t(first) * DestinationBytes, pixels, alphas, uint32_t(last - first));
        } else {
            if (size_t(end - p) < SourceBytes)
                return;
            uint32_t alphaByte = 0;
            if constexpr (Spans::kWithAlpha) {
                if (a >= alpha.m_pEnd)
                    return;
                alphaByte = *a++;
            }
            const uint32_t color = TPixel<SourceBytes>::Load(p);
            p += SourceBytes;
            if constexpr (Clipped) {
                if (first < left) {
                    if (x <= left)
                        continue;
                    first = left;
                }
            }
            const int32_t last = x < right ? x : right;
            spans.Fill(row + ptrdiff_t(first) * DestinationBytes, color, alphaByte, uint32_t(last - first));
        }
    }
}

// The layers of one source rectangle, drawn row by row: row i of every layer in turn,
// then row i + 1. Each destination pixel sees the layers in their order, which is all
// that drawing each layer over all rows before the next would give it, while the row
// is still in the cache. A layer without its stream or row table (or, with alpha
// bytes, without its alpha stream) is left out; a destination without pixels draws
// nothing. The rectangles are clipped to both frames and of equal size.
template <uint32_t SourceBytes, uint32_t DestinationBytes, typename... Spans>
struct TRleLayers
{
    template <bool Clipped>
    static void DrawRows(const CFrameInterface& source, const CRleLayer (&layers)[sizeof...(Spans)],
                         const CIntRect& sourceRect, CFrameInterface& destination, const CIntRect& destinationRect,
                         const Spans&... spans)
    {
        uint8_t* const pixels = destination.GetPixels();
        const int32_t* const rows = destination.GetRowOffsets();
        const int32_t sourceHeight = source.GetHeight();
        const int32_t height = destinationRect.GetHeight();
        const int32_t x = destinationRect.left - sourceRect.left;
        for (int32_t i = 0; i < height; ++i) {
            const int32_t y = sourceRect.top + i;
            uint8_t* row = pixels + ptrdiff_t(rows[destinationRect.top + i]) * DestinationBytes;
            size_t layer = 0;
            (DrawLayerRow<Clipped>(layers[layer++], spans, y, sourceHeight, row, x, destinationRect), ...);
        }
    }

    template <bool Clipped, typename LayerSpans>
    static void DrawLayerRow(const CRleLayer& layer, const LayerSpans& spans, int32_t y, int32_t sourceHeight,
                             uint8_t* row, int32_t x, const CIntRect& destinationRect)
    {
        if (!layer.m_pColors)
            return;
        CRleRowBytes alpha = {nullptr, nullptr};
        if constexpr (LayerSpans::kWithAlpha)
            alpha = RleRowBytes(layer.m_pAlpha, layer.m_pAlphaRows, y, sourceHeight);
        DrawRleRow<SourceBytes, DestinationBytes, Clipped>(RleRowBytes(layer.m_pColors, layer.m_pColorRows, y,
                                                                       sourceHeight),
                                                           alpha, row, x, destinationRect.left,
                                                           destinationRect.right, spans);
    }

    static void Draw(const CFrameInterface& source, CRleLayer (&layers)[sizeof...(Spans)], const CIntRect& sourceRect,
                     CFrameInterface& destination, const CIntRect& destinationRect, const Spans&... spans)
    {
        if (!destination.GetPixels() || !destination.GetRowOffsets())
            return;
        size_t index = 0;
        (LeaveOutIfIncomplete(layers[index++], spans), ...);
        if (sourceRect.left == 0 && sourceRect.right == source.GetWidth())
            DrawRows<false>(source, layers, sourceRect, destination, destinationRect, spans...);
        else
            DrawRows<true>(source, layers, sourceRect, destination, destinationRect, spans...);
    }

    template <typename LayerSpans>
    static void LeaveOutIfIncomplete(CRleLayer& layer, const LayerSpans&)
    {
        if (!layer.m_pColorRows || (LayerSpans::kWithAlpha && (!layer.m_pAlpha || !layer.m_pAlphaRows)))
            layer.m_pColors = nullptr;
    }
};

// One layer.
template <uint32_t SourceBytes, uint32_t DestinationBytes, typename Spans>
void DrawRleLayer(const CFrameInterface& source, const CRleLayer& layer, const CIntRect& sourceRect,
                  CFrameInterface& destination, const CIntRect& destinationRect, const Spans& spans)
{
    CRleLayer layers[1] = {layer};
    TRleLayers<SourceBytes, DestinationBytes, Spans>::Draw(source, layers, sourceRect, destination, destinationRect,
                                                           spans);
}

// The opaque layer (plane 0), then the alpha layer (plane 1 with plane 2's alpha
// bytes) over it: a two-layer frame.
template <uint32_t SourceBytes, uint32_t DestinationBytes, typename OpaqueSpans = CPlainSpans>
void DrawTwoLayers(const CFrameInterface& source, const CIntRect& sourceRect, CFrameInterface& destination,
                   const CIntRect& destinationRect, const OpaqueSpans& opaque, const CAlphaSpans& translucent)
{
    CRleLayer layers[2] = {OpaqueLayerOf(source), AlphaLayerOf(source)};
    TRleLayers<SourceBytes, DestinationBytes, OpaqueSpans, CAlphaSpans>::Draw(source, layers, sourceRect, destination,
                                                                             destinationRect, opaque, translucent);
}
