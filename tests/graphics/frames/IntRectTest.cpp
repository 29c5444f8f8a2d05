/*
 * Checks the clipping helpers for blits, rectangles and lines against small integer and float
 * rectangles. The helpers change their arguments in place and answer whether anything is left to
 * draw, so the tests compare both the answer and the coordinates left behind. Table cases are
 * copied into locals before each call, and further tests cover coordinates near the int32_t limits
 * and NaN.
 */
#include "graphics/frames/IntRect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The last two rectangles are what the arguments hold after the call, also when it answers false.
struct CBlitClipCase
{
    const char* m_What;
    CIntRect m_Source;
    CIntRect m_Destination;
    bool m_Visible;
    CIntRect m_ClippedSource;
    CIntRect m_ClippedDestination;
};

// Each destination edge that is cut moves the matching source edge by the same number of pixels.
// In "half outside left" the left edge goes from -10 to 0, so the source's left goes from 0 to 10.
TEST(ClipBlitRects, MovesTheSourceEdgeWithTheDestinationEdge)
{
    const CIntRect clip{0, 0, 100, 100};
    const CBlitClipCase cases[] = {
        {"inside", {0, 0, 10, 10}, {20, 30, 30, 40}, true, {0, 0, 10, 10}, {20, 30, 30, 40}},
        {"half outside left", {0, 0, 20, 10}, {-10, 5, 10, 15}, true, {10, 0, 20, 10}, {0, 5, 10, 15}},
        {"out at right and bottom", {0, 0, 20, 10}, {90, 95, 110, 105}, true, {0, 0, 10, 5}, {90, 95, 100, 100}},
        {"out at the top", {3, 4, 13, 24}, {0, -5, 10, 15}, true, {3, 9, 13, 24}, {0, 0, 10, 15}},
        // Entirely above: false after the top edge, the other edges untouched.
        {"above", {0, 0, 10, 10}, {-50, -20, 150, -10}, false, {0, 20, 10, 10}, {-50, 0, 150, -10}},
        // Left of the clip: top and bottom clipped first, then false at the left edge.
        {"left", {0, 0, 10, 30}, {-20, -10, -10, 120}, false, {20, 10, 10, 10}, {0, 0, -10, 100}},
    };
    for (const CBlitClipCase& c : cases) {
        CIntRect source = c.m_Source;
        CIntRect destination = c.m_Destination;
        EXPECT_EQ(ClipBlitRects(clip, source, destination), c.m_Visible) << c.m_What;
        // Compared for rejected blits too, which pins the order in which edges are clipped: top,
        // bottom, then left.
        EXPECT_EQ(source, c.m_ClippedSource) << c.m_What;
        EXPECT_EQ(destination, c.m_ClippedDestination) << c.m_What;
    }
}

// The left edge moves by 2147483648, one more than int32_t holds. The expected source edge is
// therefore worked out in 64 bits and then narrowed.
TEST(ClipBlitRects, EdgesFarOutsideDoNotOverflow)
{
    const CIntRect clip{0, 0, 100, 100};
    CIntRect source{0, 0, 10, 10};
    CIntRect destination{INT32_MIN, 0, INT32_MAX, 10};
    EXPECT_TRUE(ClipBlitRects(clip, source, destination));
    EXPECT_EQ(destination, (CIntRect{0, 0, 100, 10}));
    EXPECT_EQ(source.left, int32_t(int64_t(0) - INT32_MIN));
}

// A rectangle with right below left passes untouched while no edge needs clipping. Once left moves
// from -5 to 0, the right edge at -10 lies before it and the answer is false.
TEST(IntersectRects, TestsEmptinessOnlyAfterAnEdgeMoved)
{
    const CIntRect clip{0, 0, 100, 100};
    CIntRect emptyInside{10, 10, 5, 20};
    EXPECT_TRUE(IntersectRects(clip, emptyInside));
    EXPECT_EQ(emptyInside, (CIntRect{10, 10, 5, 20}));

    CIntRect emptyAcrossLeft{-5, 10, -10, 20};
    EXPECT_FALSE(IntersectRects(clip, emptyAcrossLeft));

    CIntRect across{-5, 50, 120, 150};
    EXPECT_TRUE(IntersectRects(clip, across));
    EXPECT_EQ(across, (CIntRect{0, 50, 100, 100}));
}

// Both arrays hold x0, y0, x1, y1.
struct CLineCase
{
    const char* m_What;
    int32_t m_Line[4];
    bool m_Visible;
    int32_t m_Clipped[4];
};

// Right and bottom are exclusive, so a line leaving a rectangle of 10 ends at 9. A rejected line
// keeps its endpoints.
TEST(ClipLine, ClipsToTheExclusiveEdges)
{
    const CIntRect rect{0, 0, 10, 10};
    const CLineCase cases[] = {
        {"inside", {1, 2, 8, 9}, true, {1, 2, 8, 9}},
        {"vertical over the bottom", {5, 5, 5, 20}, true, {5, 5, 5, 9}},
        {"vertical over the top", {3, -5, 3, 5}, true, {3, 0, 3, 5}},
        {"vertical through", {3, -5, 3, 50}, true, {3, 0, 3, 9}},
        {"horizontal over the right", {5, 5, 20, 5}, true, {5, 5, 9, 5}},
        {"horizontal over the left", {-5, 2, 4, 2}, true, {0, 2, 4, 2}},
        {"both ends left", {-5, 0, -1, 9}, false, {-5, 0, -1, 9}},
        {"both ends below", {0, 10, 9, 12}, false, {0, 10, 9, 12}},
        {"diagonal from the top left", {-5, -5, 5, 5}, true, {0, 0, 5, 5}},
        {"diagonal out at the bottom right", {5, 5, 15, 15}, true, {5, 5, 9, 9}},
        // Slope 0.2, intercept 1.6: y at the left edge 1.6, at x = 9 3.4, truncated.
        {"shallow, truncated", {-3, 1, 12, 4}, true, {0, 1, 9, 3}},
        // Misses the corner: the left edge gives y 15, the bottom edge x -4.
        {"missing the corner", {-5, 8, 3, 20}, false, {-5, 8, 3, 20}},
    };
    for (const CLineCase& c : cases) {
        int32_t x0 = c.m_Line[0], y0 = c.m_Line[1], x1 = c.m_Line[2], y1 = c.m_Line[3];
        EXPECT_EQ(ClipLine(rect, x0, y0, x1, y1), c.m_Visible) << c.m_What;
        EXPECT_EQ(x0, c.m_Clipped[0]) << c.m_What;
        EXPECT_EQ(y0, c.m_Clipped[1]) << c.m_What;
        EXPECT_EQ(x1, c.m_Clipped[2]) << c.m_What;
        EXPECT_EQ(y1, c.m_Clipped[3]) << c.m_What;
    }
}

// The x distance is 4294967295, too wide for int32_t. The line rises by 1 over it, so y near x = 0
// is about 5.5 and truncates to 5 at both ends.
TEST(ClipLine, HugeCoordinatesStayDefined)
{
    const CIntRect rect{0, 0, 10, 10};
    int32_t x0 = INT32_MIN, y0 = 5, x1 = INT32_MAX, y1 = 6;
    EXPECT_TRUE(ClipLine(rect, x0, y0, x1, y1));
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(y0, 5);
    EXPECT_EQ(x1, 9);
    EXPECT_EQ(y1, 5);
}

// The same line as the shallow integer case, but y stays near 1.6 and 3.4. The far edge is still
// 9, not 10.
TEST(ClipLineFloat, KeepsIntersectionsUnrounded)
{
    const CFloatRect rect{0.0f, 0.0f, 10.0f, 10.0f};
    float x0 = -3.0f, y0 = 1.0f, x1 = 12.0f, y1 = 4.0f;
    ASSERT_TRUE(ClipLineFloat(rect, x0, y0, x1, y1));
    // Worked out in float with the same formula, because EXPECT_EQ compares exactly.
    const float slope = 3.0f / 15.0f;
    const float intercept = 1.0f - slope * -3.0f;
    EXPECT_EQ(x0, 0.0f);
    EXPECT_EQ(y0, intercept);
    EXPECT_EQ(x1, 9.0f);
    EXPECT_EQ(y1, slope * 9.0f + intercept);

    float vx0 = 2.5f, vy0 = 5.0f, vx1 = 2.5f, vy1 = 30.0f;
    ASSERT_TRUE(ClipLineFloat(rect, vx0, vy0, vx1, vy1));
    EXPECT_EQ(vy1, 9.0f);
}

// Comparisons with NaN are false, so a plain test for lying outside an edge would let such a line
// through.
TEST(ClipLineFloat, RejectsNotANumber)
{
    const CFloatRect rect{0.0f, 0.0f, 10.0f, 10.0f};
    float x0 = NAN, y0 = 1.0f, x1 = 5.0f, y1 = 5.0f;
    EXPECT_FALSE(ClipLineFloat(rect, x0, y0, x1, y1));
    float a = 1.0f, b = 1.0f, c = 2.0f, d = NAN;
    EXPECT_FALSE(ClipLineFloat(rect, a, b, c, d));
}

} // namespace
