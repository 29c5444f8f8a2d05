/*
 * Puts a frame behind another object with the same interface, so that drawing code can work in
 * moved or restricted coordinates without knowing it. The base class forwards calls to m_pTarget;
 * the derived classes override calls that take coordinates, subtract an offset, clip to a
 * rectangle, or do both in that order, and pass on what is left. A target has to be set before
 * drawing or querying, because forwarding uses the pointer untested. In the clipping classes
 * SetTarget also resets the clip rectangle, so a narrower clip is set after it.
 */
#include "graphics/frames/ProxyFrame.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

#include <algorithm>
#include <limits>

namespace {

// p - offset without overflow: coordinates far outside every frame stay far outside.
int32_t Shift(int32_t value, int32_t offset)
{
    // The subtraction needs 64 bits: 2147483647 - (-10) would wrap to a large negative number in
    // 32 bits and bring a point from far right to far left. Here it is held at 2147483647.
    const int64_t shifted = int64_t(value) - int64_t(offset);
    return int32_t(std::clamp<int64_t>(shifted, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Each edge is clamped on its own, so a rectangle pushed against the 32-bit limit gets narrower
// instead of wrapping: edges 2147483600 and 2147483640 moved by an offset of -20 become 2147483620
// and 2147483647.
CIntRect Shifted(const CIntRect& rect, int32_t dx, int32_t dy)
{
    return {Shift(rect.left, dx), Shift(rect.top, dy), Shift(rect.right, dx), Shift(rect.bottom, dy)};
}

// Right and bottom are exclusive: with left 0 and right 100, x = 99 is inside and x = 100 is
// outside. An empty rectangle has every point outside.
bool IsOutside(const CIntRect& rect, int32_t x, int32_t y)
{
    return x < rect.left || y < rect.top || x >= rect.right || y >= rect.bottom;
}

// The rectangle within the clip; false when nothing of it is left.
bool ClipInto(const CIntRect& clip, CIntRect& rect) { return IntersectRects(clip, rect) && !rect.IsEmpty(); }

// Edges beyond 2^24 in magnitude may be rounded, as a float holds only 24 significant bits.
CFloatRect ToFloatRect(const CIntRect& rect)
{
    return {float(rect.left), float(rect.top), float(rect.right), float(rect.bottom)};
}

} // namespace

// CProxyFrame: every operation goes to the target unchanged.

CProxyFrame::CProxyFrame() { InitDeclaredProperties(); }

// Each proxy class pairs InitDeclaredProperties in its constructor with this call in its
// destructor; a new class needs both.
CProxyFrame::~CProxyFrame() { ReleaseDeclaredProperties(); }

void CProxyFrame::DeclareProperties(CPropertyDeclarer<CProxyFrame>&) {}

// Adds 4 to the target's answer and tolerates a missing target, for which the result is just 4.
uint32_t CProxyFrame::GetObjectSize() const { return (m_pTarget ? m_pTarget->GetObjectSize() : 0) + 4; }

// Both rectangles are passed on by reference, so whatever the target does to them is visible to
// the caller afterwards.
bool CProxyFrame::Draw(CFrameInterface* source, CIntRect& sourceRect, CIntRect& destinationRect,
                       CBlitType* blitType)
{
    return m_pTarget->Draw(source, sourceRect, destinationRect, blitType);
}

void CProxyFrame::ClearRect(const CIntRect& rect) { m_pTarget->ClearRect(rect); }
void CProxyFrame::Clear() { m_pTarget->Clear(); }
void CProxyFrame::FillColor(const CColor& color) { m_pTarget->FillColor(color); }
void CProxyFrame::FillByte(uint8_t value) { m_pTarget->FillByte(value); }
void CProxyFrame::FillRect(const CIntRect& rect, const CColor& color) { m_pTarget->FillRect(rect, color); }
int32_t CProxyFrame::GetBitDepth() const { return m_pTarget->GetBitDepth(); }
int32_t CProxyFrame::GetBytesPerPixel() const { return m_pTarget->GetBytesPerPixel(); }
// The pointer is the target's own, so pixels written through it are neither moved nor clipped by a
// proxy.
uint8_t* CProxyFrame::GetPixels() const { return m_pTarget->GetPixels(); }
uint8_t* CProxyFrame::GetPlane4Data() const { return m_pTarget->GetPlane4Data(); }
uint8_t* CProxyFrame::GetPlane3Data() const { return m_pTarget->GetPlane3Data(); }
uint8_t* CProxyFrame::GetPlane2Data() const { return m_pTarget->GetPlane2Data(); }
uint8_t* CProxyFrame::GetPlane1Data() const { return m_pTarget->GetPlane1Data(); }
void CProxyFrame::GetBounds(CIntRect& bounds) const { m_pTarget->GetBounds(bounds); }
// When the target is itself a proxy that forwards this call, the question travels down the chain
// until a frame answers it.
CFrameInterface* CProxyFrame::GetRealFrame() { return m_pTarget->GetRealFrame(); }
uint32_t CProxyFrame::GetFlags() const { return m_pTarget->GetFlags(); }
int32_t CProxyFrame::GetHeight() const { return m_pTarget->GetHeight(); }
int32_t CProxyFrame::GetPitch() const { return m_pTarget->GetPitch(); }
int32_t CProxyFrame::GetWidthLog2() const { return m_pTarget->GetWidthLog2(); }
int32_t CProxyFrame::GetHeightLog2() const { return m_pTarget->GetHeightLog2(); }
int32_t CProxyFrame::GetOriginX() const { return m_pTarget->GetOriginX(); }
int32_t CProxyFrame::GetOriginY() const { return m_pTarget->GetOriginY(); }
int32_t CProxyFrame::GetWidth() const { return m_pTarget->GetWidth(); }
int32_t* CProxyFrame::GetRowOffsets() const { return m_pTarget->GetRowOffsets(); }
int32_t* CProxyFrame::GetPlane4RowOffsets() const { return m_pTarget->GetPlane4RowOffsets(); }
int32_t* CProxyFrame::GetPlane3RowOffsets() const { return m_pTarget->GetPlane3RowOffsets(); }
int32_t* CProxyFrame::GetPlane2RowOffsets() const { return m_pTarget->GetPlane2RowOffsets(); }
int32_t* CProxyFrame::GetPlane1RowOffsets() const { return m_pTarget->GetPlane1RowOffsets(); }

void CProxyFrame::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor& color)
{
    m_pTarget->DrawLine(x0, y0, x1, y1, color);
}

void CProxyFrame::DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor& color)
{
    m_pTarget->DrawAntialiasedLine(x0, y0, x1, y1, color);
}

bool CProxyFrame::GetPixelColor(int32_t x, int32_t y, CColor& color) const
{
    return m_pTarget->GetPixelColor(x, y, color);
}

uint32_t CProxyFrame::GetPixelValue(int32_t x, int32_t y) const { return m_pTarget->GetPixelValue(x, y); }
void CProxyFrame::SetPixel(int32_t x, int32_t y, const CColor& color) { m_pTarget->SetPixel(x, y, color); }
bool CProxyFrame::HitTest(int32_t x, int32_t y) const { return m_pTarget->HitTest(x, y); }

void CProxyFrame::ApplyColorTable(const CIntRect& rect, const CColorTable& table)
{
    m_pTarget->ApplyColorTable(rect, table);
}

// Only the pointer changes here; the clipping classes replace this method because their clip
// rectangle depends on the target.
void CProxyFrame::SetTarget(CFrameInterface* frame) { m_pTarget = frame; }

CClassDescriptor* CProxyFrame::GetStaticDescriptor()
{
    return DescribeClass<CProxyFrame, CFrameInterface>("CProxyFrame", 1.0f);
}

// COffsetProxyFrame: points and rectangles move by -offset.

COffsetProxyFrame::COffsetProxyFrame() { InitDeclaredProperties(); }

COffsetProxyFrame::~COffsetProxyFrame() { ReleaseDeclaredProperties(); }

void COffsetProxyFrame::DeclareProperties(CPropertyDeclarer<COffsetProxyFrame>&) {}

// The destination is rewritten in place, so after the call the caller's rectangle is in the
// target's coordinates: with an offset of 10, a left edge of 15 becomes 5. A caller that draws
// again with the same rectangle must set it anew. The source rectangle is not moved, since the
// offset concerns only where the pixels land.
bool COffsetProxyFrame::Draw(CFrameInterface* source, CIntRect& sourceRect, CIntRect& destinationRect,
                             CBlitType* blitType)
{
    destinationRect = Shifted(destinationRect, m_OffsetX, m_OffsetY);
    return m_pTarget->Draw(source, sourceRect, destinationRect, blitType);
}

void COffsetProxyFrame::ClearRect(const CIntRect& rect) { m_pTarget->ClearRect(Shifted(rect, m_OffsetX, m_OffsetY)); }

void COffsetProxyFrame::FillRect(const CIntRect& rect, const CColor& color)
{
    m_pTarget->FillRect(Shifted(rect, m_OffsetX, m_OffsetY), color);
}

// The reverse of the other methods: the target's bounds are translated back into the caller's
// coordinates by subtracting the negated offset. Target edges 0 and 100 with an offset of 10 are
// reported as 10 and 110.
void COffsetProxyFrame::GetBounds(CIntRect& bounds) const
{
    m_pTarget->GetBounds(bounds);
    bounds = Shifted(bounds, -m_OffsetX, -m_OffsetY);
}

void COffsetProxyFrame::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor& color)
{
    m_pTarget->DrawLine(Shift(x0, m_OffsetX), Shift(y0, m_OffsetY), Shift(x1, m_OffsetX), Shift(y1, m_OffsetY), color);
}

// Floats need no clamping like that in Shift, as a large difference loses precision but does not
// wrap.
void COffsetProxyFrame::DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor& color)
{
    m_pTarget->DrawAntialiasedLine(x0 - float(m_OffsetX), y0 - float(m_OffsetY), x1 - float(m_OffsetX),
                                   y1 - float(m_OffsetY), color);
}

bool COffsetProxyFrame::GetPixelColor(int32_t x, int32_t y, CColor& color) const
{
    return m_pTarget->GetPixelColor(Shift(x, m_OffsetX), Shift(y, m_OffsetY), color);
}

uint32_t COffsetProxyFrame::GetPixelValue(int32_t x, int32_t y) const
{
    return m_pTarget->GetPixelValue(Shift(x, m_OffsetX), Shift(y, m_OffsetY));
}

void COffsetProxyFrame::SetPixel(int32_t x, int32_t y, const CColor& color)
{
    m_pTarget->SetPixel(Shift(x, m_OffsetX), Shift(y, m_OffsetY), color);
}

bool COffsetProxyFrame::HitTest(int32_t x, int32_t y) const
{
    return m_pTarget->HitTest(Shift(x, m_OffsetX), Shift(y, m_OffsetY));
}

void COffsetProxyFrame::ApplyColorTable(const CIntRect& rect, const CColorTable& table)
{
    m_pTarget->ApplyColorTable(Shifted(rect, m_OffsetX, m_OffsetY), table);
}

CClassDescriptor* COffsetProxyFrame::GetStaticDescriptor()
{
    return DescribeClass<COffsetProxyFrame, CProxyFrame>("COffsetProxyFrame", 0.0f);
}

// CClippedProxyFrame: nothing reaches the target outside the clip rectangle.

CClippedProxyFrame::CClippedProxyFrame() { InitDeclaredProperties(); }

CClippedProxyFrame::~CClippedProxyFrame() { ReleaseDeclaredProperties(); }

void CClippedProxyFrame::DeclareProperties(CPropertyDeclarer<CClippedProxyFrame>&) {}

// Cutting the destination moves the source edge by the same amount, so the remaining pixels keep
// their places: with a clip left of 10, a destination left of 4 becomes 10 and a source left of 0
// becomes 6. Both rectangles may be changed even when the result is false.
bool CClippedProxyFrame::Draw(CFrameInterface* source, CIntRect& sourceRect, CIntRect& destinationRect,
                              CBlitType* blitType)
{
    // The extra IsEmpty test is needed because ClipBlitRects checks for emptiness only after it
    // has moved an edge; a destination that arrives empty within the clip would otherwise be
    // passed on.
    if (!ClipBlitRects(m_ClipRect, sourceRect, destinationRect) || destinationRect.IsEmpty())
        return false;
    return m_pTarget->Draw(source, sourceRect, destinationRect, blitType);
}

void CClippedProxyFrame::ClearRect(const CIntRect& rect)
{
    // Clipping writes to its rectangle, so it works on a copy and the caller's stays as it was.
    CIntRect clipped = rect;
    if (ClipInto(m_ClipRect, clipped))
        m_pTarget->ClearRect(clipped);
}

void CClippedProxyFrame::FillRect(const CIntRect& rect, const CColor& color)
{
    CIntRect clipped = rect;
    if (ClipInto(m_ClipRect, clipped))
        m_pTarget->FillRect(clipped, color);
}

// Reports the part of the clip rectangle that lies within the target, so a clip larger than the
// target does not enlarge the bounds.
void CClippedProxyFrame::GetBounds(CIntRect& bounds) const
{
    CIntRect target;
    m_pTarget->GetBounds(target);
    bounds = m_ClipRect;
    if (!ClipInto(target, bounds)) {
        // Clipping stops at the first edge that empties the rectangle and can leave right below
        // left. For a clip of 50 to 60 and a target of 0 to 40 it leaves 50 and 40; setting right
        // to left gives a width of 0 instead of -10.
        bounds.right = bounds.left;
        bounds.bottom = bounds.top;
    }
}

// The end points are by-value parameters, so ClipLine can shorten them without the caller
// noticing. With clip edges 0 and 100, a level line from x = -10 to x = 150 is drawn from 0 to 99,
// the last column inside.
void CClippedProxyFrame::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor& color)
{
    if (ClipLine(m_ClipRect, x0, y0, x1, y1))
        m_pTarget->DrawLine(x0, y0, x1, y1, color);
}

void CClippedProxyFrame::DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor& color)
{
    if (ClipLineFloat(ToFloatRect(m_ClipRect), x0, y0, x1, y1))
        m_pTarget->DrawAntialiasedLine(x0, y0, x1, y1, color);
}

// Outside the clip the target is not asked and color is not written, so its content counts only
// when the result is true.
bool CClippedProxyFrame::GetPixelColor(int32_t x, int32_t y, CColor& color) const
{
    return !IsOutside(m_ClipRect, x, y) && m_pTarget->GetPixelColor(x, y, color);
}

// Outside the clip the result is 0, which a caller cannot tell from a pixel whose value is 0.
uint32_t CClippedProxyFrame::GetPixelValue(int32_t x, int32_t y) const
{
    return IsOutside(m_ClipRect, x, y) ? 0 : m_pTarget->GetPixelValue(x, y);
}

void CClippedProxyFrame::SetPixel(int32_t x, int32_t y, const CColor& color)
{
    if (!IsOutside(m_ClipRect, x, y))
        m_pTarget->SetPixel(x, y, color);
}

bool CClippedProxyFrame::HitTest(int32_t x, int32_t y) const
{
    return !IsOutside(m_ClipRect, x, y) && m_pTarget->HitTest(x, y);
}

void CClippedProxyFrame::ApplyColorTable(const CIntRect& rect, const CColorTable& table)
{
    CIntRect clipped = rect;
    if (ClipInto(m_ClipRect, clipped))
        m_pTarget->ApplyColorTable(clipped, table);
}

// A new target replaces the clip rectangle with its full bounds, so a clip chosen earlier is lost
// and has to be set again. With a null frame the old rectangle stays.
void CClippedProxyFrame::SetTarget(CFrameInterface* frame)
{
    m_pTarget = frame;
    if (frame)
        frame->GetBounds(m_ClipRect);
}

CClassDescriptor* CClippedProxyFrame::GetStaticDescriptor()
{
    return DescribeClass<CClippedProxyFrame, CProxyFrame>("CClippedProxyFrame", 0.0f);
}

// COffsetClippedProxyFrame: moved by the offset, then clipped to the clip bounds (the
// clip rectangle within the target). The embedded proxies only hold the two; drawing
// goes straight to the target.

COffsetClippedProxyFrame::COffsetClippedProxyFrame() { InitDeclaredProperties(); }

// The default constructor runs first, so the declared properties are initialised before SetTarget
// connects the proxies.
COffsetClippedProxyFrame::COffsetClippedProxyFrame(CFrameInterface* target) : COffsetClippedProxyFrame()
{
    SetTarget(target);
}

COffsetClippedProxyFrame::~COffsetClippedProxyFrame() { ReleaseDeclaredProperties(); }

void COffsetClippedProxyFrame::DeclareProperties(CPropertyDeclarer<COffsetClippedProxyFrame>&) {}

// The result is in the target's coordinates and is worked out anew on each call, so it follows a
// change in the target's bounds. It asks the frame behind m_Clipped, which therefore must have
// been set.
CIntRect COffsetClippedProxyFrame::GetClipBounds() const
{
    CIntRect bounds;
    m_Clipped.GetBounds(bounds);
    return bounds;
}

bool COffsetClippedProxyFrame::Draw(CFrameInterface* source, CIntRect& sourceRect, CIntRect& destinationRect,
                                    CBlitType* blitType)
{
    // The move has to come before the clipping, because the clip bounds are in the target's
    // coordinates. With an offset of 10 and a clip left of 0, a destination left of 5 becomes -5
    // and is cut to 0, and the source left advances by 5.
    destinationRect = Shifted(destinationRect, GetOffsetX(), GetOffsetY());
    if (!ClipBlitRects(GetClipBounds(), sourceRect, destinationRect) || destinationRect.IsEmpty())
        return false;
    return m_pTarget->Draw(source, sourceRect, destinationRect, blitType);
}

void COffsetClippedProxyFrame::ClearRect(const CIntRect& rect)
{
    CIntRect clipped = Shifted(rect, GetOffsetX(), GetOffsetY());
    if (ClipInto(GetClipBounds(), clipped))
        m_pTarget->ClearRect(clipped);
}

void COffsetClippedProxyFrame::FillRect(const CIntRect& rect, const CColor& color)
{
    CIntRect clipped = Shifted(rect, GetOffsetX(), GetOffsetY());
    if (ClipInto(GetClipBounds(), clipped))
        m_pTarget->FillRect(clipped, color);
}

// The clip bounds are moved back into the caller's coordinates: edges 0 and 50 with an offset of
// 10 are reported as 10 and 60.
void COffsetClippedProxyFrame::GetBounds(CIntRect& bounds) const
{
    bounds = Shifted(GetClipBounds(), -GetOffsetX(), -GetOffsetY());
}

// Gives the origin in the caller's coordinates: for a target origin of 3 and an offset of 10 it is
// 13, which the move by -offset takes back to 3.
int32_t COffsetClippedProxyFrame::GetOriginX() const { return m_pTarget->GetOriginX() + GetOffsetX(); }

int32_t COffsetClippedProxyFrame::GetOriginY() const { return m_pTarget->GetOriginY() + GetOffsetY(); }

void COffsetClippedProxyFrame::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor& color)
{
    x0 = Shift(x0, GetOffsetX());
    y0 = Shift(y0, GetOffsetY());
    x1 = Shift(x1, GetOffsetX());
    y1 = Shift(y1, GetOffsetY());
    if (ClipLine(GetClipBounds(), x0, y0, x1, y1))
        m_pTarget->DrawLine(x0, y0, x1, y1, color);
}

// The same move and clip as DrawLine, but the cut end points keep their fractions; a line with a
// NaN end is dropped by ClipLineFloat.
void COffsetClippedProxyFrame::DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor& color)
{
    const float dx = float(GetOffsetX());
    const float dy = float(GetOffsetY());
    x0 -= dx;
    y0 -= dy;
    x1 -= dx;
    y1 -= dy;
    if (ClipLineFloat(ToFloatRect(GetClipBounds()), x0, y0, x1, y1))
        m_pTarget->DrawAntialiasedLine(x0, y0, x1, y1, color);
}

bool COffsetClippedProxyFrame::GetPixelColor(int32_t x, int32_t y, CColor& color) const
{
    // The parameters are reused for the moved point, so that the clip test and the target both see
    // the target's coordinates.
    x = Shift(x, GetOffsetX());
    y = Shift(y, GetOffsetY());
    return !IsOutside(GetClipBounds(), x, y) && m_pTarget->GetPixelColor(x, y, color);
}

uint32_t COffsetClippedProxyFrame::GetPixelValue(int32_t x, int32_t y) const
{
    x = Shift(x, GetOffsetX());
    y = Shift(y, GetOffsetY());
    return IsOutside(GetClipBounds(), x, y) ? 0 : m_pTarget->GetPixelValue(x, y);
}

void COffsetClippedProxyFrame::SetPixel(int32_t x, int32_t y, const CColor& color)
{
    x = Shift(x, GetOffsetX());
    y = Shift(y, GetOffsetY());
    if (!IsOutside(GetClipBounds(), x, y))
        m_pTarget->SetPixel(x, y, color);
}

bool COffsetClippedProxyFrame::HitTest(int32_t x, int32_t y) const
{
    x = Shift(x, GetOffsetX());
    y = Shift(y, GetOffsetY());
    return !IsOutside(GetClipBounds(), x, y) && m_pTarget->HitTest(x, y);
}

void COffsetClippedProxyFrame::ApplyColorTable(const CIntRect& rect, const CColorTable& table)
{
    CIntRect clipped = Shifted(rect, GetOffsetX(), GetOffsetY());
    if (ClipInto(GetClipBounds(), clipped))
        m_pTarget->ApplyColorTable(clipped, table);
}

// Chains m_Offset to m_Clipped and m_Clipped to the frame, while m_pTarget points at the frame
// itself. Drawing through m_pTarget thus applies offset and clip once, in this class; pointing it
// at m_Offset would apply them a second time. The call on m_Clipped also resets the clip to the
// bounds of a non-null frame.
void COffsetClippedProxyFrame::SetTarget(CFrameInterface* frame)
{
    m_Offset.SetTarget(&m_Clipped);
    m_Clipped.SetTarget(frame);
    m_pTarget = frame;
}

// Takes the rectangle in the caller's coordinates and stores it in the target's, using the offset
// in force at this moment, so the offset must already be in place. With offsets 10 and 20, the
// rectangle (10, 20, 60, 70) is stored as (0, 0, 50, 50). Call it after SetTarget, which would
// overwrite it.
void COffsetClippedProxyFrame::SetClipRect(const CIntRect& rect)
{
    m_Clipped.SetClipRect(Shifted(rect, GetOffsetX(), GetOffsetY()));
}

CClassDescriptor* COffsetClippedProxyFrame::GetStaticDescriptor()
{
    return DescribeClass<COffsetClippedProxyFrame, CProxyFrame>("COffsetClippedProxyFrame", 1.0f);
}

// Static objects in one source file are constructed in the order written, so CProxyFrame is
// registered ahead of the classes described as derived from it.
static CClassRegistrar s_ProxyRegistrar(CProxyFrame::GetStaticDescriptor());
static CClassRegistrar s_OffsetRegistrar(COffsetProxyFrame::GetStaticDescriptor());
static CClassRegistrar s_ClippedRegistrar(CClippedProxyFrame::GetStaticDescriptor());
static CClassRegistrar s_OffsetClippedRegistrar(COffsetClippedProxyFrame::GetStaticDescriptor());
