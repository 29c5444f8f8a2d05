#include "graphics/frames/IntRect.h"

#include <cmath>
#include <type_traits>

namespace {

// Edges move by differences of two 32-bit values, which may not fit in 32 bits when
// rectangles come from damaged data; the move is made in 64 bits and wraps.
int32_t MovedBy(int32_t edge, int32_t from, int32_t to) { return int32_t(int64_t(edge) + (int64_t(to) - from)); }

// The destination's edges against the clip, in the order top, bottom, left, right;
// the source edge follows each move.
template <bool WithSource>
bool ClipEdges(const CIntRect& clip, CIntRect* source, CIntRect& destination)
{
    struct CEdge
    {
        int32_t CIntRect::*m_Edge;
        bool m_IsLow; // top or left: outside when below the clip's edge
    };
    static constexpr CEdge kEdges[] = {
        {&CIntRect::top, true}, {&CIntRect::bottom, false}, {&CIntRect::left, true}, {&CIntRect::right, false}};
    for (const CEdge& edge : kEdges) {
        int32_t& moved = destination.*edge.m_Edge;
        const int32_t limit = clip.*edge.m_Edge;
        if (edge.m_IsLow ? moved >= limit : moved <= limit)
            continue;
        if constexpr (WithSource)
            source->*edge.m_Edge = MovedBy(source->*edge.m_Edge, moved, limit);
        moved = limit;
        if (destination.IsEmpty())
            return false;
    }
    return true;
}

constexpr uint32_t kAbove = 1;
constexpr uint32_t kRightOf = 2;
constexpr uint32_t kBelow = 4;
constexpr uint32_t kLeftOf = 8;

template <typename T, typename R>
uint32_t OutCode(const R& rect, T x, T y)
{
    uint32_t code = 0;
    if (y < rect.top)
        code |= kAbove;
    if (x >= rect.right)
        code |= kRightOf;
    if (y >= rect.bottom)
        code |= kBelow;
    if (x < rect.left)
        code |= kLeftOf;
    return code;
}

// An intersection found in floats, as a coordinate of the line's type: integer lines
// truncate (a value far outside the 32-bit range is held at its edge, which is
// outside every rectangle, instead of being converted out of range).
template <typename T>
T FromFloat(float value)
{
    if constexpr (std::is_same_v<T, float>) {
        return value;
    } else {
        constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
        if (!(value > -kLimit))
            return INT32_MIN;
        if (!(value < kLimit))
            return INT32_MAX;
        return T(value);
    }
}

template <typename T>
float ToFloat(T value)
{
    return float(value);
}

// Moves one outside end point of a sloped line onto the rectangle: the edges of its
// outcode in the order top, right, bottom, left; the first point inside wins, and the
// left edge, tried last, is taken without the test.
template <typename T, typename R>
void MoveOntoRect(const R& rect, uint32_t code, float slope, float intercept, T& x, T& y)
{
    const T lastX = rect.right - T(1);
    const T lastY = rect.bottom - T(1);
    if (code & kAbove) {
        const T cx = FromFloat<T>((ToFloat(rect.top) - intercept) / slope);
        if (OutCode(rect, cx, rect.top) == 0) {
            x = cx;
            y = rect.top;
            return;
        }
    }
    if (code & kRightOf) {
        const T cy = FromFloat<T>(slope * ToFloat(lastX) + intercept);
        if (OutCode(rect, lastX, cy) == 0) {
            x = lastX;
            y = cy;
            return;
        }
    }
    if (code & kBelow) {
        const T cx = FromFloat<T>((ToFloat(lastY) - intercept) / slope);
        if (OutCode(rect, cx, lastY) == 0) {
            x = cx;
            y = lastY;
            return;
        }
    }
    if (code & kLeftOf) {
        y = FromFloat<T>(slope * ToFloat(rect.left) + intercept);
        x = rect.left;
    }
}

// A difference of two coordinates as a float, computed without 32-bit overflow.
template <typename T>
float Difference(T a, T b)
{
    if constexpr (std::is_same_v<T, float>)
        return a - b;
    else
        return float(int64_t(a) - int64_t(b));
}

template <typename T, typename R>
bool ClipLineTo(const R& rect, T& x0, T& y0, T& x1, T& y1)
{
    const uint32_t code0 = OutCode(rect, x0, y0);
    const uint32_t code1 = OutCode(rect, x1, y1);
    if ((code0 | code1) == 0)
        return true;
    if (code0 & code1)
        return false;

    T ax = x0, ay = y0, bx = x1, by = y1;
    if (x0 == x1) {
        if (code0)
            ay = (code0 & kAbove) ? rect.top : rect.bottom - T(1);
        if (code1)
            by = (code1 & kAbove) ? rect.top : rect.bottom - T(1);
    } else if (y0 == y1) {
        if (code0)
            ax = (code0 & kLeftOf) ? rect.left : rect.right - T(1);
        if (code1)
            bx = (code1 & kLeftOf) ? rect.left : rect.right - T(1);
    } else {
        const float slope = Difference(y1, y0) / Difference(x1, x0);
        const float intercept = ToFloat(y0) - slope * ToFloat(x0);
        if (code0)
            MoveOntoRect(rect, code0, slope, intercept, ax, ay);
        if (code1)
            MoveOntoRect(rect, code1, slope, intercept, bx, by);
    }
    if (OutCode(rect, ax, ay) != 0 || OutCode(rect, bx, by) != 0)
        return false;
    x0 = ax;
    y0 = ay;
    x1 = bx;
    y1 = by;
    return true;
}

} // namespace

bool ClipBlitRects(const CIntRect& clip, CIntRect& source, CIntRect& destination)
{
    return ClipEdges<true>(clip, &source, destination);
}

bool IntersectRects(const CIntRect& clip, CIntRect& rect) { return ClipEdges<false>(clip, nullptr, rect); }

bool ClipLine(const CIntRect& rect, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1)
{
    return ClipLineTo(rect, x0, y0, x1, y1);
}

bool ClipLineFloat(const CFloatRect& rect, float& x0, float& y0, float& x1, float& y1)
{
    // A NaN compares false with every edge and would pass as inside.
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1))
        return false;
    return ClipLineTo(rect, x0, y0, x1, y1);
}
