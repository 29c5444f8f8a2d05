/*
 * Compares two 16-bit frames over the area they share and grows one box around the pixels that
 * differ noticeably. The pixel test decides what counts, the box search applies it everywhere, and
 * the containment test lets a caller check the result against an expected area.
 */
#include "tests/support/PixelDifference.h"

#include "graphics/frames/Frame.h"
#include "graphics/images/RawPixels.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

bool ZmPixelsDiffer(uint16_t a, uint16_t b)
{
    // With a mask of 31 a difference of 1 gives 16 and passes as equal, while 2 gives 32 and
    // counts; with 63 it takes 4 steps (64).
    const auto step = [](int32_t x, int32_t y, int32_t shift, int32_t mask) {
        return std::abs(((x >> shift) & mask) - ((y >> shift) & mask)) * 16 > mask;
    };
    return step(a, b, 11, 31) || step(a, b, 5, 63) || step(a, b, 0, 31);
}

CIntRect ZmDifferingPixels(const CFrame& a, const CFrame& b, int32_t dx, int32_t dy)
{
    // Starts inside out, so the first differing pixel sets all four sides; if none does, left
    // stays above right.
    CIntRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    const int32_t width = std::min(a.GetWidth(), b.GetWidth());
    const int32_t height = std::min(a.GetHeight(), b.GetHeight());
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* rowA = RawRow(a, y);
        const uint8_t* rowB = RawRow(b, y);
        for (int32_t x = 0; x < width; ++x) {
            uint16_t pixelA = 0, pixelB = 0;
            std::memcpy(&pixelA, rowA + 2 * x, 2);
            std::memcpy(&pixelB, rowB + 2 * x, 2);
            if (!ZmPixelsDiffer(pixelA, pixelB))
                continue;
            box.left = std::min(box.left, x - dx);
            box.top = std::min(box.top, y - dy);
            // Right and bottom are exclusive: a lone pixel at x = 5 with dx = 2 gives left 3,
            // right 4.
            box.right = std::max(box.right, x - dx + 1);
            box.bottom = std::max(box.bottom, y - dy + 1);
        }
    }
    return box.left > box.right ? CIntRect{} : box;
}

bool ZmContains(const CIntRect& outer, const CIntRect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}
