// Sixty frames of a menu-like session: moving and appearing shapes drawn through
// offset-clipped proxies into the back buffer, the changed areas copied into a host
// buffer, the background restored. Each frame is compared with a full redraw; so with
// the changes found by comparing with the last frame copied out, the restore deferred,
// every frame now and then marked whole (a full draw), and pixels written directly.
#include "graphics/frames/DirtyRectFrame.h"

#include "blit/NormalBlitType.h"
#include "blit/PixelPacking.h"
#include "blit/TransparentMaskBlitType.h"
#include "graphics/frames/IntRect.h"
#include "graphics/frames/ProxyFrame.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/FrameTestSupport.h"
#include "tests/support/PngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int32_t kScreenWidth = 256;
constexpr int32_t kScreenHeight = 192;
constexpr int32_t kHostWidth = 300;
constexpr int32_t kHostHeight = 230;
constexpr int32_t kOffsetX = 20;
constexpr int32_t kOffsetY = 17;
constexpr int32_t kFrames = 60;

using Rects = std::vector<CIntRect>;

const CIntRect kScreen{0, 0, kScreenWidth, kScreenHeight};

// What a drawing may reach: the rectangle within the clip and the screen.
void Note(Rects* touched, CIntRect rect, const CIntRect& clip)
{
    if (touched && IntersectRects(clip, rect) && IntersectRects(kScreen, rect) && !rect.IsEmpty())
        touched->push_back(rect);
}

CIntRect Moved(CIntRect rect, int32_t dx, int32_t dy)
{
    rect.Offset(dx, dy);
    return rect;
}

// Frame k of the scene, drawn as windows draw: a window at (40, 30) showing 150 x 100
// of itself, with a bar sliding through its clip, a sprite, a line and single pixels;
// and on the screen itself a translucent bar sliding down, a label and a translucent
// shade drawn every frame and a patch shown in frames 20 to 29 only.
void DrawScene(CFrameInterface& screen, int32_t k, CFrame& sprite, Rects* touched)
{
    const CColor red(230, 40, 40, 255), white(255, 255, 255, 255), green(40, 220, 60, 128), blue(30, 60, 200, 255),
        yellow(240, 220, 30, 255);
    COffsetClippedProxyFrame window(&screen);
    window.SetOffset(-40, -30);
    window.SetClipRect({0, 0, 150, 100});
    const CIntRect windowClip{40, 30, 190, 130};

    const CIntRect bar{k * 4 - 30, 10, k * 4 + 10, 35};
    window.FillRect(bar, red);
    Note(touched, Moved(bar, 40, 30), windowClip);

    const int32_t spriteX = (k * 5) % 170 - 12;
    const int32_t spriteY = 55 + k % 9;
    window.DrawFrameAt(&sprite, spriteX, spriteY, &GetTransparentMaskBlitType());
    Note(touched, CIntRect{spriteX + 40, spriteY + 30, spriteX + 40 + 24, spriteY + 30 + 24}, windowClip);

    window.DrawLine(5, 5 + k, 140, 95 - k, white);
    Note(touched, CIntRect{45, 30 + (5 + k < 95 - k ? 5 + k : 95 - k), 181, 30 + (5 + k > 95 - k ? 5 + k : 95 - k) + 1},
         windowClip);

    window.SetPixel(k * 2, 99 - k, white);
    Note(touched, CIntRect{k * 2 + 40, 129 - k, k * 2 + 41, 130 - k}, windowClip);
    window.SetPixel(150 - k, 5, white); // outside the clip in frame 0
    Note(touched, CIntRect{190 - k, 35, 191 - k, 36}, windowClip);

    COffsetClippedProxyFrame plain(&screen);
    const CIntRect slider{200, (k * 3) % 180, 240, (k * 3) % 180 + 14};
    plain.FillRect(slider, green);
    Note(touched, slider, kScreen);
    const CIntRect label{8, 150, 60, 170};
    plain.FillRect(label, blue);
    Note(touched, label, kScreen);
    // Whole cells under a translucent shade drawn over itself every frame.
    const CIntRect shade{160, 128, 224, 192};
    plain.FillRect(shade, CColor(200, 100, 0, 100));
    Note(touched, shade, kScreen);
    if (k >= 20 && k < 30) {
        const CIntRect patch{100, 160, 130, 185};
        plain.FillRect(patch, yellow);
        Note(touched, patch, kScreen);
    }
}

bool Contains(const Rects& rects, int32_t x, int32_t y)
{
    for (const CIntRect& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

// The pixels of the screen inside the bounding box, within each 32 x 32 cell, of what
// the rectangles cover: the most a cell-based record of them may report.
std::vector<bool> CellBoxes(const Rects& rects)
{
    std::vector<bool> covered(size_t(kScreenWidth) * kScreenHeight, false);
    for (const CIntRect& r : rects)
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                covered[size_t(y) * kScreenWidth + size_t(x)] = true;
    std::vector<bool> boxes(covered.size(), false);
    for (int32_t cy = 0; cy < kScreenHeight; cy += 32)
        for (int32_t cx = 0; cx < kScreenWidth; cx += 32) {
            CIntRect box{kScreenWidth, kScreenHeight, -1, -1};
            for (int32_t y = cy; y < cy + 32 && y < kScreenHeight; ++y)
                for (int32_t x = cx; x < cx + 32 && x < kScreenWidth; ++x)
                    if (covered[size_t(y) * kScreenWidth + size_t(x)]) {
                        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                               std::max(box.bottom, y + 1)};
                    }
            for (int32_t y = box.top; y < box.bottom; ++y)
                for (int32_t x = box.left; x < box.right; ++x)
                    boxes[size_t(y) * kScreenWidth + size_t(x)] = true;
        }
    return boxes;
}

// Pixels written without a drawing operation in frames 3, 8, 13, ...: a stripe whose
// place and colour move with the frame.
CIntRect DirectWriteArea(int32_t k) { return CIntRect{(k * 11) % 200, 120 + k % 40, (k * 11) % 200 + 45, 124 + k % 40}; }

void WriteDirectly(CFrame& frame, int32_t k)
{
    const CIntRect area = DirectWriteArea(k);
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
            P16::Store(PixelAt(frame, x, y), Rgb565Index(uint32_t(k * 40), 200, uint32_t(x)));
}

void MakeSprite(CFrame& sprite)
{
    sprite.Create(24, 24, 16);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            const int32_t dx = 2 * x - 23, dy = 2 * y - 23;
            const int32_t d = dx * dx + dy * dy;
            const uint32_t value = d < 22 * 22 && d > 14 * 14 ? Rgb565Index(250, 140, uint32_t(x * 10)) : 0;
            P16::Store(PixelAt(sprite, x, y), value);
        }
}

struct CLoopCase
{
    const char* m_Name;
    bool m_DetectChanges;
    bool m_DeferredRestore;
    // Every this many frames the whole screen is marked (0: never).
    int32_t m_FullEvery;
    bool m_DirectWrites;
};

void PrintTo(const CLoopCase& c, std::ostream* out) { *out << c.m_Name; }

class DirtyRectFrameLoop : public ::testing::TestWithParam<CLoopCase>
{
};

TEST_P(DirtyRectFrameLoop, UpdateRectanglesCoverEveryChangeAndLittleElse)
{
    const CLoopCase& c = GetParam();
    CFrame background;
    background.Create(kScreenWidth, kScreenHeight, 16);
    for (int32_t y = 0; y < kScreenHeight; ++y)
        for (int32_t x = 0; x < kScreenWidth; ++x)
            P16::Store(PixelAt(background, x, y), Rgb565Index(uint32_t(x), uint32_t(y), 96));
    CFrame sprite;
    MakeSprite(sprite);

    CDirtyRectFrame screen;
    screen.Resize(kScreenWidth, kScreenHeight, 16);
    screen.SetHistoryLength(1);
    screen.SetChangeDetection(c.m_DetectChanges);
    screen.SetDeferredRestore(c.m_DeferredRestore);
    CCanvas host(kHostWidth, kHostHeight, 16, 7);
    host.Fill(0x0841);
    std::vector<uint32_t> expected = host.Pixels();

    Rects touchedBefore;
    bool fullBefore = false;
    Rects rects;
    int64_t reportedArea = 0, changedArea = 0;
    for (int32_t k = 0; k < kFrames; ++k) {
        SCOPED_TRACE(k);
        if (k == 0) {
            screen.SetBackground(&background);
            screen.Clear();
        }
        const bool full = c.m_FullEvery > 0 && k % c.m_FullEvery == c.m_FullEvery - 1;
        const bool direct = c.m_DirectWrites && k % 5 == 3;
        if (full)
            screen.MarkAllDirty();
        Rects touched;
        DrawScene(screen, k, sprite, &touched);
        if (direct) {
            screen.PrepareRect(DirectWriteArea(k));
            WriteDirectly(screen, k);
            screen.MarkRect(DirectWriteArea(k));
            touched.push_back(DirectWriteArea(k));
        }
        const CValueArray<CIntRect>& list = screen.BuildUpdateRects(host.Frame(), kOffsetX, kOffsetY);
        rects.assign(list.begin(), list.end());
        screen.CopyDirtyToOutput(host.Frame(), kOffsetX, kOffsetY, &GetNormalBlitType());
        screen.EndFrame();
        screen.Clear();

        // The full redraw of frame k, placed in the host buffer as a whole.
        CFrame redraw;
        redraw.CopyFromFrame(&background);
        DrawScene(redraw, k, sprite, nullptr);
        if (direct)
            WriteDirectly(redraw, k);
        std::vector<uint32_t> next = expected;
        for (int32_t y = 0; y < kScreenHeight; ++y)
            for (int32_t x = 0; x < kScreenWidth; ++x)
                next[size_t(y + kOffsetY) * kHostWidth + size_t(x + kOffsetX)] = P16::Load(PixelAt(redraw, x, y));

        // Every changed pixel lies in a reported rectangle, and the host buffer holds
        // exactly the full redraw.
        for (int32_t y = 0; y < kHostHeight; ++y)
            for (int32_t x = 0; x < kHostWidth; ++x) {
                const size_t i = size_t(y) * kHostWidth + size_t(x);
                if (next[i] != expected[i]) {
                    ++changedArea;
                    ASSERT_TRUE(Contains(rects, x, y)) << "changed pixel " << x << "," << y << " not reported";
                }
            }
        ASSERT_EQ(host.Pixels(), next);
        expected = next;

        // Nothing is reported beyond what was drawn this frame or the frame before,
        // taken cell by cell (frames 0 and 1 report everything: the new background
        // marked it all, and so do a full frame and the one after); the rectangles do
        // not overlap.
        Rects recent = touched;
        recent.insert(recent.end(), touchedBefore.begin(), touchedBefore.end());
        const bool everything = k <= 1 || full || fullBefore;
        const std::vector<bool> allowed = everything ? std::vector<bool>(size_t(kScreenWidth) * kScreenHeight, true)
                                                     : CellBoxes(recent);
        int64_t area = 0;
        for (const CIntRect& r : rects)
            area += int64_t(r.GetWidth()) * r.GetHeight();
        if (full) {
            EXPECT_EQ(area, int64_t(kScreenWidth) * kScreenHeight) << "a full frame lists the whole screen";
        }
        for (size_t a = 0; a < rects.size(); ++a) {
            const CIntRect& r = rects[a];
            ASSERT_FALSE(r.IsEmpty());
            for (size_t b = a + 1; b < rects.size(); ++b) {
                CIntRect overlap = rects[b];
                ASSERT_FALSE(IntersectRects(r, overlap) && !overlap.IsEmpty()) << a << " and " << b << " overlap";
            }
            for (int32_t y = r.top; y < r.bottom; ++y)
                for (int32_t x = r.left; x < r.right; ++x)
                    ASSERT_TRUE(allowed[size_t(y - kOffsetY) * kScreenWidth + size_t(x - kOffsetX)])
                        << "reported pixel " << x << "," << y << " was not drawn";
        }
        reportedArea += area;
        touchedBefore = touched;
        fullBefore = full;
    }
    EXPECT_TRUE(host.CanariesIntact());
    RecordProperty("ReportedArea", int(reportedArea));
    RecordProperty("ChangedArea", int(changedArea));

    // The last frame with its update rectangles outlined.
    CFrame picture;
    picture.CopyFromFrame(&host.Frame());
    for (const CIntRect& r : rects)
        picture.DrawRectOutline(r, CColor(255, 0, 255, 255));
    EXPECT_FALSE(ZmWriteTestPicture(std::string("DirtyRectFrameLoop-last-frame-") + c.m_Name, picture, 2).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirtyRectFrameLoop,
    ::testing::Values(CLoopCase{"Marked", false, false, 0, false},
                      CLoopCase{"Compared", true, false, 0, false},
                      CLoopCase{"ComparedDeferred", true, true, 0, false},
                      CLoopCase{"ComparedDeferredWithFullFrames", true, true, 7, false},
                      CLoopCase{"ComparedWithFullFramesAndDirectWrites", true, false, 4, true},
                      CLoopCase{"ComparedDeferredWithDirectWrites", true, true, 0, true}),
    [](const ::testing::TestParamInfo<CLoopCase>& info) { return std::string(info.param.m_Name); });

} // namespace
