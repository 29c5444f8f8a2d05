/*
 * A table of rectangles and points checks Contains at each edge, for rectangles that hold nothing,
 * and at the limits of 32-bit coordinates.
 */
#include "windows/IntPoint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Every hit test of the toolkit asks this: the left and top edges are inside, the
// right and bottom edges outside.
TEST(IntPoint, ARectangleContainsItsLeftAndTopEdgesButNotItsRightAndBottom)
{
    struct CCase
    {
        CIntRect m_Rect;
        CIntPoint m_Point;
        bool m_Inside;
    };
    // A rectangle with equal or swapped edges contains nothing: x 20 lies between 30 and 10, but
    // is not at or after the left edge of 30. In the rows using kMin and kMax the width does not
    // fit an int32_t, so the answer has to come from comparing edges.
    const CCase cases[] = {
        {{10, 20, 30, 40}, {10, 20}, true},
        {{10, 20, 30, 40}, {29, 39}, true},
        {{10, 20, 30, 40}, {30, 39}, false},
        {{10, 20, 30, 40}, {29, 40}, false},
        {{10, 20, 30, 40}, {9, 25}, false},
        {{10, 20, 30, 40}, {15, 19}, false},
        {{10, 20, 10, 40}, {10, 25}, false},
        {{30, 20, 10, 40}, {20, 25}, false},
        {{kMin, kMin, kMax, kMax}, {kMin, kMin}, true},
        {{kMin, kMin, kMax, kMax}, {kMax, 0}, false},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(Contains(c.m_Rect, c.m_Point), c.m_Inside)
            << "(" << c.m_Point.x << ", " << c.m_Point.y << ") in {" << c.m_Rect.left << ", " << c.m_Rect.top << ", "
            << c.m_Rect.right << ", " << c.m_Rect.bottom << "}";
}

} // namespace
