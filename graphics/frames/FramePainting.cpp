// The operations of CFrame that write raw pixels directly: clearing, fills, lines,
// single pixels and colour-table remaps. Each works row by row through the row table,
// so padded rows (a pitch above the width) keep their padding, and writes nothing on
// a frame without pixels or a run-length frame.
#include "graphics/frames/Frame.h"

#include "blit/PixelAccess.h"
#include "blit/PixelBlends.h"
#include "blit/SpanGroup565.h"
#include "graphics/frames/Color.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/IntRect.h"
#include "runtime/os/CpuInfo.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

bool IsRawWithPixels(const CFrame& frame)
{
    return frame.GetPixels() && frame.GetRowOffsets() && frame.GetBytesPerPixel() != 0 &&
           (frame.GetFlags() & kFrameEncodingMask) == 0;
}

uint8_t* PixelAt(const CFrame& frame, int32_t x, int32_t y)
{
    return frame.GetPixels() + (ptrdiff_t(frame.GetRowOffsets()[y]) + x) * frame.GetBytesPerPixel();
}

// Calls row(first pixel, count) for every row of a rectangle in pixel coordinates.
template <typename Row>
void ForEachRow(const CFrame& frame, const CIntRect& rect, Row row)
{
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        row(PixelAt(frame, rect.left, y), uint32_t(rect.right - rect.left));
}

// The frame's bounds clipped to `rect` (hot-spot coordinates), in pixel coordinates;
// false when nothing of it is inside.
bool PixelRectOf(const CFrame& frame, const CIntRect& rect, CIntRect& pixels)
{
    CIntRect bounds;
    frame.GetBounds(bounds);
    pixels = rect;
    if (!IntersectRects(bounds, pixels) || pixels.IsEmpty())
        return false;
    pixels.Offset(-frame.GetOriginX(), -frame.GetOriginY());
    return true;
}

CIntRect WholeFrame(const CFrame& frame) { return {0, 0, frame.GetWidth(), frame.GetHeight()}; }

// The pixel value a colour is drawn with on a frame of `bytes` bytes per pixel: the
// palette index, RGB565, the 24-bit form, or the 32-bit value with its alpha.
uint32_t PixelOfColor(const CColor& color, int32_t bytes)
{
    switch (bytes) {
    case 1: {
        CColor indexed = color;
        return indexed.GetPaletteIndex();
    }
    case 2:
        return color.m_Rgb565;
    case 3:
        return color.GetRgb24Value();
    default:
        return color.GetValue();
    }
}

// A 16-bit row moved towards the colour by an alpha below 255: four pixels at a time
// in the group form where MMX is usable (the last width mod 4 singly), else every
// pixel singly. The two round differently.
void BlendRow565(uint8_t* row, uint32_t color, uint32_t alpha, uint32_t count, bool groups)
{
    if (groups) {
        Group565FillRow(row, color, alpha, count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        P16::Store(row + 2 * i, Blend565(P16::Load(row + 2 * i), color, alpha));
}

// The brightness factor a remap table gives the display palette: the blue byte of the
// entry the grey entry maps to over the grey entry's own (the entry nearest to mid-grey
// over all 256). False when that blue byte is 0 or the table is not a remap of 256
// entries.
bool RemapFactor(const CColorTable& table, float& factor)
{
    const uint8_t* remap = table.GetData();
    if (!remap || CColorTable::GetKindSize(table.GetKind()) < 256)
        return false;
    const uint8_t grey = CPaletteChannels(g_DisplayPalette).FindNearest(128, 128, 128, 0, 256);
    uint8_t red, green, greyBlue, mappedBlue;
    g_DisplayPalette.GetPaletteEntry(grey, red, green, greyBlue);
    g_DisplayPalette.GetPaletteEntry(remap[grey], red, green, mappedBlue);
    if (greyBlue == 0)
        return false;
    factor = float(mappedBlue) / float(greyBlue);
    return true;
}

// i -> min(255, i x factor rounded), kept while the factor stays the same.
const std::array<uint8_t, 256>& ScaleTable(float factor)
{
    static float s_Factor = -1.0f;
    static std::array<uint8_t, 256> s_Table{};
    if (factor != s_Factor) {
        for (uint32_t i = 0; i < 256; ++i) {
            const long scaled = std::lround(float(i) * factor);
            s_Table[i] = uint8_t(scaled < 255 ? scaled : 255);
        }
        s_Factor = factor;
    }
    return s_Table;
}

} // namespace

void CFrame::Clear()
{
    if (!IsRawWithPixels(*this))
        return;
    const int32_t bytes = GetBytesPerPixel();
    ForEachRow(*this, WholeFrame(*this),
               [bytes](uint8_t* row, uint32_t count) { std::memset(row, 0, size_t(count) * bytes); });
}

void CFrame::ClearRect(const CIntRect& rect)
{
    CIntRect pixels;
    if (!IsRawWithPixels(*this) || !PixelRectOf(*this, rect, pixels))
        return;
    const int32_t bytes = GetBytesPerPixel();
    ForEachRow(*this, pixels, [bytes](uint8_t* row, uint32_t count) { std::memset(row, 0, size_t(count) * bytes); });
}

void CFrame::FillByte(uint8_t value)
{
    if (!IsRawWithPixels(*this))
        return;
    const int32_t bytes = GetBytesPerPixel();
    ForEachRow(*this, WholeFrame(*this),
               [bytes, value](uint8_t* row, uint32_t count) { std::memset(row, value, size_t(count) * bytes); });
}

void CFrame::FillColor(const CColor& color)
{
    if (!IsRawWithPixels(*this))
        return;
    const int32_t bytes = GetBytesPerPixel();
    const uint32_t value = PixelOfColor(color, bytes);
    ForEachRow(*this, WholeFrame(*this),
               [value, bytes](uint8_t* row, uint32_t count) { FillPixelsOf(row, value, count, bytes); });
}

void CFrame::FillRect(const CIntRect& rect, const CColor& color)
{
    CIntRect pixels;
    if (!IsRawWithPixels(*this) || !PixelRectOf(*this, rect, pixels))
        return;
    const int32_t bytes = GetBytesPerPixel();
    if (bytes == 2 && color.m_Alpha != 255) {
        const bool groups = CCpuInfo::GetInstance().HasMmx() != 0;
        ForEachRow(*this, pixels, [&color, groups](uint8_t* row, uint32_t count) {
            BlendRow565(row, color.m_Rgb565, color.m_Alpha, count, groups);
        });
        return;
    }
    const uint32_t value = PixelOfColor(color, bytes);
    ForEachRow(*this, pixels, [value, bytes](uint8_t* row, uint32_t count) { FillPixelsOf(row, value, count, bytes); });
}

void CFrame::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor& color)
{
    if (!IsRawWithPixels(*this))
        return;
    x0 -= m_OriginX;
    x1 -= m_OriginX;
    y0 -= m_OriginY;
    y1 -= m_OriginY;
    if (!ClipLine(WholeFrame(*this), x0, y0, x1, y1))
        return;
    const int32_t bytes = GetBytesPerPixel();
    const uint32_t value = PixelOfColor(color, bytes);
    const auto plot = [&](int32_t x, int32_t y) { StorePixelOf(PixelAt(*this, x, y), value, bytes); };

    // Both end points are drawn; a line at 45 degrees counts as x-major.
    const int32_t dx = x1 - x0;
    const int32_t dy = y1 - y0;
    const int32_t sx = dx < 0 ? -1 : 1;
    const int32_t sy = dy < 0 ? -1 : 1;
    const int32_t adx = dx < 0 ? -dx : dx;
    const int32_t ady = dy < 0 ? -dy : dy;
    int32_t x = x0;
    int32_t y = y0;
    plot(x, y);
    if (adx < ady) {
        int32_t error = ady >> 1;
        while (y != y1) {
            y += sy;
            error += adx;
            if (error >= ady) {
                x += sx;
                error -= ady;
            }
            plot(x, y);
        }
    } else {
        int32_t error = adx >> 1;
        while (x != x1) {
            error += ady;
            x += sx;
            if (error >= adx) {
                y += sy;
                error -= adx;
            }
            plot(x, y);
        }
    }
}

void CFrame::SetPixel(int32_t x, int32_t y, const CColor& color)
{
    const int32_t px = x - m_OriginX;
    const int32_t py = y - m_OriginY;
    if (!IsRawWithPixels(*this) || uint32_t(px) >= m_Width || uint32_t(py) >= m_Height)
        return;
    const int32_t bytes = GetBytesPerPixel();
    StorePixelOf(PixelAt(*this, px, py), PixelOfColor(color, bytes), bytes);
}

void CFrame::ApplyColorTable(const CIntRect& rect, const CColorTable& table)
{
    CIntRect pixels;
    if (!IsRawWithPixels(*this) || !PixelRectOf(*this, rect, pixels))
        return;
    switch (GetBitDepth()) {
    case 8: {
        const uint8_t* remap = table.GetData();
        if (!remap || CColorTable::GetKindSize(table.GetKind()) < 256)
            return;
        ForEachRow(*this, pixels, [remap](uint8_t* row, uint32_t count) {
            for (uint32_t i = 0; i < count; ++i)
                row[i] = remap[row[i]];
        });
        return;
    }
    case 16: {
        // The remap approximated by a fill: brighter towards white, by a fifth of the
        // gain for each step above 1; darker towards black by what the factor takes
        // away (alpha (1 - factor) x 255, so a factor near 1 changes little).
        float factor;
        if (!RemapFactor(table, factor))
            return;
        CColor fill;
        if (factor > 1.0f) {
            const float share = (factor - 1.0f) * 0.2f;
            fill.SetRgba(255, 255, 255, int((share < 1.0f ? share : 1.0f) * 255.0f));
        } else {
            fill.SetRgba(0, 0, 0, int((1.0f - factor) * 255.0f));
        }
        if (fill.m_Alpha == 0)
            return;
        FillRect(rect, fill);
        return;
    }
    case 24: {
        float factor;
        if (!RemapFactor(table, factor))
            return;
        const std::array<uint8_t, 256>& scale = ScaleTable(factor);
        ForEachRow(*this, pixels, [&scale](uint8_t* row, uint32_t count) {
            for (uint32_t i = 0; i < 3 * count; ++i)
                row[i] = scale[row[i]];
        });
        return;
    }
    default:
        return;
    }
}
