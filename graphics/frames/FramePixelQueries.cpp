// Reading single pixels of a frame back, raw or run-length encoded, and the two
// whole-frame scans of raw frames. A run-length query walks only the row that holds
// the pixel (RleRows.h), from its start to the packet that settles the answer.
#include "graphics/frames/Frame.h"

#include "blit/PixelAccess.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/Color.h"
#include "graphics/frames/IntRect.h"
#include "graphics/frames/RleRows.h"

namespace {

// What covers one pixel of a run-length row: the packet's value for it and the index
// of its alpha byte in the row's alpha stream (the literal pixels and fill packets
// before it).
struct CCoverage
{
    uint32_t m_Value = 0;
    uint32_t m_AlphaIndex = 0;
};

// Whether a literal or fill packet of the plane's row y covers column x.
bool FindCoverage(const uint8_t* stream, const int32_t* rows, int32_t height, int32_t width, int32_t x, int32_t y,
                  int32_t bytes, CCoverage& coverage)
{
    if (!stream || !rows)
        return false;
    const CRleRowBytes row = RleRowBytes(stream, rows, y, height);
    const uint8_t* p = row.m_pBegin;
    int32_t position = 0;
    uint32_t alphaBytes = 0;
    while (position < width && p < row.m_pEnd) {
        const uint32_t control = *p++;
        if (control & kRleSkipFlag) {
            position += int32_t(control & kRleSkipCountMask);
            if (x < position)
                return false;
            continue;
        }
        const int32_t count = int32_t(control & kRleCountMask);
        const bool literal = (control & kRleLiteralFlag) != 0;
        const size_t dataBytes = size_t(literal ? count : 1) * size_t(bytes);
        if (size_t(row.m_pEnd - p) < dataBytes)
            return false;
        if (x < position + count) {
            const int32_t index = literal ? x - position : 0;
            coverage.m_Value = LoadPixelOf(p + size_t(index) * size_t(bytes), bytes);
            coverage.m_AlphaIndex = alphaBytes + uint32_t(index);
            return true;
        }
        p += dataBytes;
        alphaBytes += literal ? uint32_t(count) : 1;
        position += count;
    }
    return false;
}

// The alpha byte of a pixel of plane 1 in plane 2's row; 0 when the stream is short.
uint32_t AlphaByte(const CFrame& frame, int32_t y, uint32_t index)
{
    if (!frame.GetPlane2Data() || !frame.GetPlane2RowOffsets())
        return 0;
    const CRleRowBytes row = RleRowBytes(frame.GetPlane2Data(), frame.GetPlane2RowOffsets(), y, frame.GetHeight());
    return index < size_t(row.m_pEnd - row.m_pBegin) ? row.m_pBegin[index] : 0;
}

const uint8_t* PlaneData(const CFrame& frame, int32_t plane)
{
    const uint8_t* data[] = {frame.GetPixels(), frame.GetPlane1Data(), frame.GetPlane2Data(), frame.GetPlane3Data(),
                             frame.GetPlane4Data()};
    return data[plane];
}

const int32_t* PlaneRows(const CFrame& frame, int32_t plane)
{
    const int32_t* rows[] = {frame.GetRowOffsets(), frame.GetPlane1RowOffsets(), frame.GetPlane2RowOffsets(),
                             frame.GetPlane3RowOffsets(), frame.GetPlane4RowOffsets()};
    return rows[plane];
}

bool PlaneCovers(const CFrame& frame, int32_t plane, int32_t x, int32_t y, CCoverage& coverage)
{
    return FindCoverage(PlaneData(frame, plane), PlaneRows(frame, plane), frame.GetHeight(), frame.GetWidth(), x, y,
                        frame.GetBytesPerPixel(), coverage);
}

constexpr int32_t kPlaneCount = 5;

bool AnyPlaneCovers(const CFrame& frame, int32_t planes, int32_t x, int32_t y)
{
    CCoverage coverage;
    for (int32_t plane = 0; plane < planes; ++plane) {
        if (PlaneCovers(frame, plane, x, y, coverage))
            return true;
    }
    return false;
}

// A pixel of a 16- or 24-bit stream as a colour with the given alpha.
void SetFromPixel(CColor& color, uint32_t pixel, int32_t bytes, uint32_t alpha)
{
    const uint32_t rgb = bytes == 2 ? Expand565(pixel) : pixel;
    color.SetRgba(int((rgb >> 16) & 255), int((rgb >> 8) & 255), int(rgb & 255), int(alpha));
}

bool IsRaw(const CFrame& frame) { return (frame.GetFlags() & kFrameEncodingMask) == 0; }

// The point moved into pixel coordinates; false when it lies outside the frame or the
// frame has no pixels (a run-length frame may lack plane 0 and still have pixels).
bool ToPixel(const CFrame& frame, int32_t& x, int32_t& y)
{
    x -= frame.GetOriginX();
    y -= frame.GetOriginY();
    if (frame.GetBytesPerPixel() == 0 || uint32_t(x) >= uint32_t(frame.GetWidth()) ||
        uint32_t(y) >= uint32_t(frame.GetHeight()))
        return false;
    return !IsRaw(frame) || (frame.GetPixels() && frame.GetRowOffsets());
}
bool IsFivePlanes(const CFrame& frame) { return (frame.GetFlags() & kFrameEncodingMask) == kFrameRleFivePlanes; }
bool IsAlphaLayer(const CFrame& frame) { return (frame.GetFlags() & kFrameEncodingMask) == kFrameRleAlphaLayer; }

} // namespace

uint32_t CFrame::GetPixelValue(int32_t x, int32_t y) const
{
    if (!ToPixel(*this, x, y))
        return 0;
    if (IsRaw(*this))
        return LoadPixelOf(m_pPixels + (ptrdiff_t(m_pRowOffsets[y]) + x) * GetBytesPerPixel(), GetBytesPerPixel());
    if (IsFivePlanes(*this))
        return AnyPlaneCovers(*this, kPlaneCount, x, y) ? 0xffffffffu : 0;
    if (IsAlphaLayer(*this) && GetBitDepth() == 16)
        return AnyPlaneCovers(*this, 2, x, y) ? 0xffffffffu : 0;
    return 0;
}

bool CFrame::HitTest(int32_t x, int32_t y) const
{
    if (IsRaw(*this))
        return GetPixelValue(x, y) != 0;
    if (!ToPixel(*this, x, y))
        return false;
    if (IsFivePlanes(*this))
        return GetBitDepth() == 8 && AnyPlaneCovers(*this, kPlaneCount, x, y);
    if (IsAlphaLayer(*this))
        return GetBitDepth() <= 24 && AnyPlaneCovers(*this, 2, x, y);
    return false;
}

bool CFrame::GetPixelColor(int32_t x, int32_t y, CColor& color) const
{
    if (!ToPixel(*this, x, y)) {
        color.SetRgba(0, 0, 0, 0);
        return false;
    }
    const int32_t bytes = GetBytesPerPixel();
    if (IsRaw(*this)) {
        const uint32_t value = LoadPixelOf(m_pPixels + (ptrdiff_t(m_pRowOffsets[y]) + x) * bytes, bytes);
        if (bytes == 1)
            color.FromPaletteIndex(uint8_t(value));
        else if (bytes == 4)
            color.SetRgba(int((value >> 16) & 255), int((value >> 8) & 255), int(value & 255), int(value >> 24));
        else
            SetFromPixel(color, value, bytes, 255);
        return true;
    }
    CCoverage coverage;
    if (IsFivePlanes(*this)) {
        // The first plane whose packet gives a non-zero index.
        uint32_t index = 0;
        for (int32_t plane = 0; plane < kPlaneCount && index == 0; ++plane) {
            if (PlaneCovers(*this, plane, x, y, coverage))
                index = coverage.m_Value & 0xff;
        }
        color.FromPaletteIndex(uint8_t(index));
        return true;
    }
    if (IsAlphaLayer(*this) && (bytes == 2 || bytes == 3)) {
        if (PlaneCovers(*this, 0, x, y, coverage) && coverage.m_Value != 0) {
            SetFromPixel(color, coverage.m_Value, bytes, 255);
            return true;
        }
        uint32_t alpha = 0;
        if (PlaneCovers(*this, 1, x, y, coverage))
            alpha = AlphaByte(*this, y, coverage.m_AlphaIndex);
        if (alpha != 0)
            SetFromPixel(color, coverage.m_Value, bytes, alpha);
        else
            color.SetRgba(0, 0, 0, 0);
        return true;
    }
    return false;
}

void CFrame::GetOpaqueBounds(CIntRect& bounds) const
{
    bounds = CIntRect{};
    const int32_t bytes = GetBytesPerPixel();
    if (!m_pPixels || !m_pRowOffsets || bytes == 0 || !IsRaw(*this))
        return;
    int32_t left = m_Width, top = m_Height, right = 0, bottom = 0;
    for (int32_t y = 0; y < m_Height; ++y) {
        const uint8_t* row = m_pPixels + ptrdiff_t(m_pRowOffsets[y]) * bytes;
        for (int32_t x = 0; x < m_Width; ++x) {
            const uint32_t value = LoadPixelOf(row + ptrdiff_t(x) * bytes, bytes);
            if ((bytes == 4 ? value >> 24 : value) == 0)
                continue;
            left = x < left ? x : left;
            right = x + 1 > right ? x + 1 : right;
            top = y < top ? y : top;
            bottom = y + 1;
        }
    }
    if (right > left)
        bounds = CIntRect{left, top, right, bottom};
}

bool CFrame::IsNotBlank() const
{
    const int32_t bytes = GetBytesPerPixel();
    if (!m_pPixels || !m_pRowOffsets || bytes == 0 || !IsRaw(*this))
        return false;
    for (int32_t y = 0; y < m_Height; ++y) {
        const uint8_t* row = m_pPixels + ptrdiff_t(m_pRowOffsets[y]) * bytes;
        for (int32_t x = 0; x < m_Width; ++x) {
            const uint32_t value = LoadPixelOf(row + ptrdiff_t(x) * bytes, bytes);
            if ((bytes == 4 ? value >> 24 : value) != 0)
                return true;
        }
    }
    return false;
}
