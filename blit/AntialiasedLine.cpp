#include "blit/AntialiasedLine.h"

#include "blit/PixelAccess.h"
#include "blit/PixelBlends.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/Color.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/FrameInterface.h"
#include "graphics/frames/IntRect.h"
#include "runtime/os/MulDiv.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int32_t kOne = 1 << 16;
// End points are held to +-2^14 pixels: differences of two then fit in 31 bits.
constexpr double kFarthest = double(1 << 30);
// The largest frame edge the fixed point holds (2^15 - 1 pixels).
constexpr int32_t kLargestEdge = 32767;

// The line walk of one depth. `blend(pixel address, weight)` blends the colour in.
template <uint32_t Bytes, typename Blend>
void WalkLine(CFrameInterface& frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Blend blend)
{
    uint8_t* const pixels = frame.GetPixels();
    const int32_t* const rows = frame.GetRowOffsets();
    if (!pixels || !rows)
        return;
    const int32_t width = frame.GetWidth(), height = frame.GetHeight();
    const bool steep = std::abs(int64_t(x2) - x1) < std::abs(int64_t(y2) - y1);
    int32_t a1 = steep ? y1 : x1, a2 = steep ? y2 : x2, b1 = steep ? x1 : y1, b2 = steep ? x2 : y2;
    if (a2 < a1) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const int32_t majorDelta = a2 - a1, minorDelta = b2 - b1;
    // Rounded to nearest, one unit towards zero when the whole steps would overshoot;
    // a line of no length gets -1 from the division by 0 and takes one step.
    int32_t gradient = MulDivPow2(minorDelta, majorDelta, 16);
    if (std::abs(int64_t(majorDelta >> 16) * gradient) > std::abs(int64_t(minorDelta)))
        gradient += gradient > 0 ? -1 : 1;
    const int32_t first = a1 >> 16, last = a2 >> 16;
    const int32_t minorSize = steep ? width : height;
    const auto pixelAt = [&](int32_t a, int32_t b) {
        const int32_t x = steep ? b : a, y = steep ? a : b;
        return pixels + (ptrdiff_t(rows[y]) + x) * ptrdiff_t(Bytes);
    };
    // The walk needs no tests when its first and last step's pixel pairs lie inside:
    // the minor coordinate moves one way only.
    const int64_t bFirst = b1 >> 16, bLast = (int64_t(b1) + int64_t(last - first) * gradient) >> 16;
    const int32_t majorSize = steep ? height : width;
    const bool inside = first >= 0 && last < majorSize && bFirst >= 0 && bFirst + 1 < minorSize && bLast >= 0 &&
                        bLast + 1 < minorSize;
    int64_t b = b1;
    for (int32_t a = first; a <= last; ++a, b += gradient) {
        const int32_t pixel = int32_t(b >> 16);
        const uint32_t f = uint32_t(b >> 8) & 255;
        if (inside) {
            blend(pixelAt(a, pixel), 255 - f);
            blend(pixelAt(a, pixel + 1), f);
            continue;
        }
        if (a < 0 || a >= majorSize)
            continue;
        if (pixel >= 0 && pixel < minorSize)
            blend(pixelAt(a, pixel), 255 - f);
        if (pixel + 1 >= 0 && pixel + 1 < minorSize)
            blend(pixelAt(a, pixel + 1), f);
    }
}

int32_t ToFixed(float coordinate, int32_t origin)
{
    double value = (double(coordinate) - origin) * kOne;
    value = value < -kFarthest ? -kFarthest : value > kFarthest ? kFarthest : value;
    return int32_t(value);
}

} // namespace

void DrawAntialiasedLine8(CFrameInterface& frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color)
{
    // The blend works on palette colours and maps the mix back through the 15-bit
    // inverse map; without both there is nothing to blend with.
    const uint8_t* palette = g_DisplayPalette.GetDataOfKind(CColorTable::kKindPalette);
    const uint8_t* inverse = g_Rgb555InverseMap.GetDataOfKind(CColorTable::kKindRgb555Map);
    if (!palette || !inverse)
        return;
    const uint32_t c = P24::Load(palette + 3 * (color & 255));
    const int32_t whole = ~(kOne - 1);
    WalkLine<1>(frame, x1 & whole, y1 & whole, x2 & whole, y2 & whole, [&](uint8_t* p, uint32_t w) {
        *p = inverse[Pack24To555(Blend24(P24::Load(palette + 3 * *p), c, w))];
    });
}

void DrawAntialiasedLine16(CFrameInterface& frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color)
{
    WalkLine<2>(frame, x1, y1, x2, y2,
                [color](uint8_t* p, uint32_t w) { P16::Store(p, Blend565(P16::Load(p), color, w)); });
}

void DrawAntialiasedLine24(CFrameInterface& frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color)
{
    WalkLine<3>(frame, x1, y1, x2, y2,
                [color](uint8_t* p, uint32_t w) { P24::Store(p, Blend24(P24::Load(p), color, w)); });
}

void DrawAntialiasedLine(CFrameInterface& frame, float x1, float y1, float x2, float y2, const CColor& color)
{
    if (!frame.GetPixels() || (frame.GetFlags() & kFrameEncodingMask) != 0)
        return;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    int32_t fx1 = ToFixed(x1, frame.GetOriginX()), fy1 = ToFixed(y1, frame.GetOriginY());
    int32_t fx2 = ToFixed(x2, frame.GetOriginX()), fy2 = ToFixed(y2, frame.GetOriginY());
    const auto edge = [](int32_t size) { return (size < kLargestEdge ? size : kLargestEdge) << 16; };
    const CIntRect area{0, 0, edge(frame.GetWidth()), edge(frame.GetHeight())};
    if (area.IsEmpty() || !ClipLine(area, fx1, fy1, fx2, fy2))
        return;
    switch (frame.GetFlags() & kFrameFormatMask) {
    case kFrameFormat8: {
        CColor index = color;
        DrawAntialiasedLine8(frame, fx1, fy1, fx2, fy2, index.GetPaletteIndex());
        break;
    }
    case kFrameFormat16:
        DrawAntialiasedLine16(frame, fx1, fy1, fx2, fy2, color.m_Rgb565);
        break;
    case kFrameFormat24:
        DrawAntialiasedLine24(frame, fx1, fy1, fx2, fy2, color.GetRgb24Value());
        break;
    default:
        break;
    }
}
