/*
 * Drives the proxy frames over a target that logs each call as text, so a test can compare exactly
 * what got through. A proxy with an offset subtracts it from incoming coordinates to get the
 * target's, and a proxy with a clip then cuts or drops what falls outside. Clip rectangles are
 * given in the proxy's own coordinates, and wherever a test sets both, the offset comes first. A
 * table runs the same operations through four kinds of proxy side by side. The remaining tests
 * cover bounds, origins, extreme coordinates and restoring a proxy's state.
 */
#include "graphics/frames/ProxyFrame.h"

#include "graphics/frames/Color.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/Frame.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A 300 x 200 frame that records what reaches it instead of drawing.
class CRecordingTarget : public CFrame
{
public:
    // The size is set directly, without creating pixels; the expected bounds and clips below rest
    // on these two numbers.
    CRecordingTarget()
    {
        m_Width = 300;
        m_Height = 200;
    }

    // Logs the rectangles as they arrive, after the proxy has changed them. The source frame and
    // blit type are ignored, so callers may pass null. Since this answers true, a false can only
    // come from the proxy.
    bool Draw(CFrameInterface*, CIntRect& sourceRect, CIntRect& destinationRect, CBlitType*) override
    {
        Note("draw", destinationRect, &sourceRect);
        return true;
    }
    void ClearRect(const CIntRect& rect) override { Note("clear", rect); }
    void Clear() override { m_Calls.push_back("clear all"); }
    void FillColor(const CColor&) override { m_Calls.push_back("fill all"); }
    void FillRect(const CIntRect& rect, const CColor&) override { Note("fill", rect); }
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CColor&) override
    {
        Note("line", CIntRect{x0, y0, x1, y1});
    }
    // Default stream formatting drops a zero fraction: 50.0f is logged as "50" and 0.5f as "0.5".
    void DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CColor&) override
    {
        std::ostringstream text;
        text << "aaline " << x0 << "," << y0 << " " << x1 << "," << y1;
        m_Calls.push_back(text.str());
    }
    void SetPixel(int32_t x, int32_t y, const CColor&) override
    {
        m_Calls.push_back("pixel " + std::to_string(x) + "," + std::to_string(y));
    }
    // Encodes the position in the value, so the answer tells which target pixel was asked for:
    // (11, 22) gives 11022.
    uint32_t GetPixelValue(int32_t x, int32_t y) const override { return uint32_t(x * 1000 + y); }
    // Always a hit, as GetPixelColor below always succeeds, so a miss shows that the proxy's clip
    // answered.
    bool HitTest(int32_t, int32_t) const override { return true; }
    bool GetPixelColor(int32_t, int32_t, CColor&) const override { return true; }
    void ApplyColorTable(const CIntRect& rect, const CColorTable&) override { Note("remap", rect); }

    // Swapping empties the log, so the next expectation sees only the calls made after this one.
    std::vector<std::string> Take()
    {
        std::vector<std::string> calls;
        calls.swap(m_Calls);
        return calls;
    }

private:
    // For a line the four numbers are its two endpoints, not the edges of a rectangle.
    void Note(const char* what, const CIntRect& rect, const CIntRect* source = nullptr)
    {
        std::ostringstream text;
        text << what << " " << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
        if (source)
            text << " from " << source->left << "," << source->top << "," << source->right << "," << source->bottom;
        m_Calls.push_back(text.str());
    }

    std::vector<std::string> m_Calls;
};

using Calls = std::vector<std::string>;
// The colour is never logged, so its value does not matter to the expectations.
const CColor kWhite(255, 255, 255, 255);

// With offset (-100, -50) the proxy's (0, 0) is the target's (100, 50), and the clip becomes (100,
// 50, 300, 150) there. The first fill moves to (95, 45, 105, 55) and is then cut to (100, 50, 105,
// 55).
TEST(ProxyFrame, AnOffsetClippedProxyMovesThenClipsEveryDrawing)
{
    CRecordingTarget target;
    COffsetClippedProxyFrame proxy(&target);
    proxy.SetOffset(-100, -50);
    proxy.SetClipRect({0, 0, 200, 100});
    proxy.FillRect({-5, -5, 5, 5}, kWhite);
    EXPECT_EQ(target.Take(), (Calls{"fill 100,50,105,55"}));

    // Moves to (90, 140, 110, 160), then loses 10 columns at the left and 10 rows at the bottom.
    // The source loses the same, leaving (10, 0, 20, 10).
    CIntRect source{0, 0, 20, 20};
    CIntRect destination{-10, 90, 10, 110};
    EXPECT_TRUE(proxy.Draw(&target, source, destination, nullptr));
    EXPECT_EQ(target.Take(), (Calls{"draw 100,140,110,150 from 10,0,20,10"}));
    EXPECT_EQ(destination, (CIntRect{100, 140, 110, 150})) << "the caller's rectangles are clipped in place";
    EXPECT_EQ(source, (CIntRect{10, 0, 20, 10}));

    const CIntRect fill{-50, -50, 500, 500};
    proxy.FillRect(fill, kWhite);
    EXPECT_EQ(fill, (CIntRect{-50, -50, 500, 500})) << "FillRect leaves the caller's rectangle";
    proxy.ClearRect({190, 90, 400, 400});
    proxy.ApplyColorTable({-1, -1, 1, 1}, CColorTable());
    proxy.DrawLine(-20, 10, 300, 10, kWhite);
    proxy.SetPixel(0, 0, kWhite);
    // The clip's right edge is exclusive, so x = 200 is outside and leaves no entry in the log.
    proxy.SetPixel(200, 0, kWhite);
    proxy.DrawAntialiasedLine(-10.0f, 20.0f, 10.0f, 20.0f, kWhite);
    EXPECT_EQ(target.Take(), (Calls{"fill 100,50,300,150", "clear 290,140,300,150",
                                    "remap 100,50,101,51", "line 100,60,299,60", "pixel 100,50",
                                    "aaline 100,70 110,70"}));

    // These two take no rectangle and reach the target as they are, so they also touch pixels
    // beyond the clip.
    proxy.FillColor(kWhite);
    proxy.Clear();
    EXPECT_EQ(target.Take(), (Calls{"fill all", "clear all"})) << "whole-frame fills are not clipped";
}

// With offset (-10, -20) the pixel (1, 2) is the target's (11, 22). Outside the clip the answers
// are 0 or false, although the target itself would answer for any position.
TEST(ProxyFrame, QueriesOutsideTheClipAnswerNothing)
{
    CRecordingTarget target;
    COffsetClippedProxyFrame proxy(&target);
    proxy.SetOffset(-10, -20);
    proxy.SetClipRect({0, 0, 50, 50});
    EXPECT_EQ(proxy.GetPixelValue(1, 2), 11u * 1000 + 22);
    EXPECT_EQ(proxy.GetPixelValue(50, 0), 0u);
    EXPECT_TRUE(proxy.HitTest(49, 49));
    EXPECT_FALSE(proxy.HitTest(-1, 0));
    CColor color;
    EXPECT_FALSE(proxy.GetPixelColor(0, 50, color));
}

TEST(ProxyFrame, BoundsOriginAndSizeOfTheProxies)
{
    CRecordingTarget target;
    COffsetClippedProxyFrame proxy(&target);
    CIntRect bounds;
    proxy.GetBounds(bounds);
    EXPECT_EQ(bounds, (CIntRect{0, 0, 300, 200})) << "after SetTarget the clip is the whole target";
    // The clip covers x from 30 to 430 in the target, which ends at 300. That leaves 270 columns,
    // reported from 0 in the proxy's coordinates, while GetWidth still answers the 400 asked for.
    proxy.SetOffset(-30, -40);
    proxy.SetClipRect({0, 0, 400, 50});
    proxy.GetBounds(bounds);
    EXPECT_EQ(bounds, (CIntRect{0, 0, 270, 50})) << "the clip within the target, in the proxy's coordinates";
    EXPECT_EQ(proxy.GetOriginX(), -30);
    EXPECT_EQ(proxy.GetOriginY(), -40);
    EXPECT_EQ(proxy.GetWidth(), 400) << "the clip rectangle's own size";
    EXPECT_EQ(proxy.GetHeight(), 50);
    EXPECT_EQ(proxy.GetPalette(), nullptr);
    EXPECT_EQ(proxy.GetRealFrame(), &target);

    proxy.SetClipRect({1000, 1000, 1100, 1100});
    proxy.GetBounds(bounds);
    EXPECT_EQ(bounds.right, bounds.left) << "a clip beside the target is empty";
    EXPECT_EQ(bounds.bottom, bounds.top);
    // Lies inside the clip rectangle that was set, yet nothing of that clip overlaps the target,
    // so neither this fill nor the blit below may get through.
    proxy.FillRect({1000, 1000, 1100, 1100}, kWhite);
    CIntRect source{0, 0, 10, 10};
    CIntRect destination{1000, 1000, 1010, 1010};
    EXPECT_FALSE(proxy.Draw(&target, source, destination, nullptr));
    EXPECT_TRUE(target.Take().empty()) << "nothing is drawn through an empty clip";

    // Without a clip the bounds are the target's own, shifted by the offset: a target x of 0 is 5
    // in the proxy.
    COffsetProxyFrame offset;
    offset.SetTarget(&target);
    offset.SetOffset(5, 6);
    offset.GetBounds(bounds);
    EXPECT_EQ(bounds, (CIntRect{5, 6, 305, 206}));
    EXPECT_EQ(offset.GetOriginX(), 5);

    CClippedProxyFrame clipped;
    clipped.SetTarget(&target);
    EXPECT_EQ(clipped.GetClipRect(), (CIntRect{0, 0, 300, 200}));
    // The bounds start at 0 because the target does, but the width counts from -10 to 20 and stays
    // 30.
    clipped.SetClipRect({-10, 10, 20, 30});
    clipped.GetBounds(bounds);
    EXPECT_EQ(bounds, (CIntRect{0, 10, 20, 30}));
    EXPECT_EQ(clipped.GetWidth(), 30);
    // x = 25 is past the clip's right edge at 20, so only the second pixel is logged.
    clipped.SetPixel(25, 15, kWhite);
    clipped.SetPixel(5, 15, kWhite);
    EXPECT_EQ(target.Take(), (Calls{"pixel 5,15"}));
    EXPECT_EQ(clipped.GetObjectSize(), target.GetObjectSize() + 4);
}

// Coordinates must be moved without 32-bit wrapping. kMin minus kMax is -4294967295, which would
// wrap to 1, so the second fill would land at (1, 1, 11, 11), inside the 300 x 200 target.
TEST(ProxyFrame, CoordinatesFarOutsideNeverWrapIntoTheTarget)
{
    CRecordingTarget target;
    COffsetClippedProxyFrame proxy(&target);
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    proxy.SetOffset(kMin, kMin);
    proxy.FillRect({kMax - 10, kMax - 10, kMax, kMax}, kWhite);
    proxy.SetPixel(kMax, kMax, kWhite);
    proxy.SetOffset(kMax, kMax);
    proxy.FillRect({kMin, kMin, kMin + 10, kMin + 10}, kWhite);
    proxy.DrawLine(kMin, kMin, kMin + 5, kMin + 5, kWhite);
    EXPECT_TRUE(target.Take().empty());
}

// The four proxies over the same 300 x 200 target: plain; offset (10, 20); clipped to
// (50, 40, 150, 120) of the target; offset (10, 20) and clipped to (40, 20, 140, 100)
// of its own coordinates, which is (30, 0, 130, 80) of the target.
struct CProxies
{
    // Declared first, so it is built before the proxies that point at it and destroyed after them.
    CRecordingTarget m_Target;
    CProxyFrame m_Plain;
    COffsetProxyFrame m_Offset;
    CClippedProxyFrame m_Clipped;
    COffsetClippedProxyFrame m_OffsetClipped;

    // SetTarget comes first because it resets the clip to the whole target; called later, it would
    // undo SetClipRect.
    CProxies()
    {
        m_Plain.SetTarget(&m_Target);
        m_Offset.SetTarget(&m_Target);
        m_Offset.SetOffset(10, 20);
        m_Clipped.SetTarget(&m_Target);
        m_Clipped.SetClipRect({50, 40, 150, 120});
        m_OffsetClipped.SetTarget(&m_Target);
        m_OffsetClipped.SetOffset(10, 20);
        m_OffsetClipped.SetClipRect({40, 20, 140, 100});
    }
    // The order must match m_Expected in the table and kProxyNames in the test, which share one
    // index. The pointers lead into this object, so they hold only while it lives.
    std::array<CFrameInterface*, 4> All() { return {&m_Plain, &m_Offset, &m_Clipped, &m_OffsetClipped}; }
};

// Uses the same comma format as the target's log, so both can stand in one expected list.
std::string Text(const CIntRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// One operation through each proxy: what reached the target, then what the
// operation answered (if anything), as text.
struct COperationRow
{
    const char* m_Name;
    // Returns an empty string when the operation has no answer; nothing is then added to the
    // logged calls.
    std::function<std::string(CFrameInterface&)> m_Operation;
    // One list for each proxy, in the order of CProxies::All.
    std::array<Calls, 4> m_Expected;
};

// To check a row, subtract (10, 20) for the two proxies with an offset, then cut with the clip in
// target coordinates. FillRect (30, 10, 60, 50) becomes (20, -10, 50, 30) for the offset proxy,
// and the last proxy cuts that to (30, 0, 50, 30).
const COperationRow kOperationTable[] = {
    {"FillRect",
     [](CFrameInterface& f) { f.FillRect({30, 10, 60, 50}, kWhite); return std::string(); },
     {{{"fill 30,10,60,50"}, {"fill 20,-10,50,30"}, {"fill 50,40,60,50"}, {"fill 30,0,50,30"}}}},
    {"ClearRect",
     [](CFrameInterface& f) { f.ClearRect({30, 10, 60, 50}); return std::string(); },
     {{{"clear 30,10,60,50"}, {"clear 20,-10,50,30"}, {"clear 50,40,60,50"}, {"clear 30,0,50,30"}}}},
    {"ApplyColorTable",
     [](CFrameInterface& f) { f.ApplyColorTable({30, 10, 60, 50}, CColorTable()); return std::string(); },
     {{{"remap 30,10,60,50"}, {"remap 20,-10,50,30"}, {"remap 50,40,60,50"}, {"remap 30,0,50,30"}}}},
    {"FillRect beside every clip",
     [](CFrameInterface& f) { f.FillRect({250, 150, 260, 160}, kWhite); return std::string(); },
     {{{"fill 250,150,260,160"}, {"fill 240,130,250,140"}, {}, {}}}},
    {"Draw",
     [](CFrameInterface& f) {
         // Both rectangles are printed after the call, so the row also shows the changes made in
         // the caller's variables. Through the clipped proxy the destination loses 10 columns and
         // 10 rows at its top left, and the source starts at (10, 10).
         CIntRect source{0, 0, 20, 20}, destination{40, 30, 60, 50};
         const bool drawn = f.Draw(nullptr, source, destination, nullptr);
         return std::string(drawn ? "yes " : "no ") + Text(destination) + " from " + Text(source);
     },
     {{{"draw 40,30,60,50 from 0,0,20,20", "yes 40,30,60,50 from 0,0,20,20"},
       {"draw 30,10,50,30 from 0,0,20,20", "yes 30,10,50,30 from 0,0,20,20"},
       {"draw 50,40,60,50 from 10,10,20,20", "yes 50,40,60,50 from 10,10,20,20"},
       {"draw 30,10,50,30 from 0,0,20,20", "yes 30,10,50,30 from 0,0,20,20"}}}},
    {"Draw beside every clip",
     [](CFrameInterface& f) {
         // x = 200 is beyond the clipped proxy's right edge at 150. For the last proxy it moves to
         // 190, beyond 130. Both answer "no" without calling the target.
         CIntRect source{0, 0, 10, 10}, destination{200, 150, 210, 160};
         return std::string(f.Draw(nullptr, source, destination, nullptr) ? "yes" : "no");
     },
     {{{"draw 200,150,210,160 from 0,0,10,10", "yes"}, {"draw 190,130,200,140 from 0,0,10,10", "yes"}, {"no"}, {"no"}}}},
    {"DrawLine",
     [](CFrameInterface& f) { f.DrawLine(0, 45, 200, 45, kWhite); return std::string(); },
     {{{"line 0,45,200,45"}, {"line -10,25,190,25"}, {"line 50,45,149,45"}, {"line 30,25,129,25"}}}},
    {"DrawAntialiasedLine",
     [](CFrameInterface& f) { f.DrawAntialiasedLine(0.5f, 45.0f, 200.5f, 45.0f, kWhite); return std::string(); },
     {{{"aaline 0.5,45 200.5,45"}, {"aaline -9.5,25 190.5,25"}, {"aaline 50,45 149,45"}, {"aaline 30,25 129,25"}}}},
    {"SetPixel inside the clips",
     [](CFrameInterface& f) { f.SetPixel(60, 45, kWhite); return std::string(); },
     {{{"pixel 60,45"}, {"pixel 50,25"}, {"pixel 60,45"}, {"pixel 50,25"}}}},
    {"SetPixel on the clips' right edges",
     [](CFrameInterface& f) {
         // 150 is the clipped proxy's exclusive right edge and 140 that of the offset-clipped one
         // in its own coordinates. The clipped proxy therefore passes only the second pixel and
         // the last proxy neither.
         f.SetPixel(150, 60, kWhite);
         f.SetPixel(140, 60, kWhite);
         return std::string();
     },
     {{{"pixel 150,60", "pixel 140,60"}, {"pixel 140,40", "pixel 130,40"}, {"pixel 140,60"}, {}}}},
    {"GetPixelValue",
     [](CFrameInterface& f) { return "value " + std::to_string(f.GetPixelValue(45, 45)); },
     {{{"value 45045"}, {"value 35025"}, {"value 0"}, {"value 35025"}}}},
    {"HitTest",
     [](CFrameInterface& f) { return std::string(f.HitTest(150, 60) ? "hit" : "miss"); },
     {{{"hit"}, {"hit"}, {"miss"}, {"miss"}}}},
    {"GetPixelColor",
     [](CFrameInterface& f) {
         // (45, 45) is left of the clipped proxy's edge at 50 but inside the last proxy's clip,
         // which starts at 40 in its own coordinates. Only the answer is checked, as the target
         // leaves the colour alone.
         CColor color;
         return std::string(f.GetPixelColor(45, 45, color) ? "colour" : "none");
     },
     {{{"colour"}, {"colour"}, {"none"}, {"colour"}}}},
    {"GetBounds",
     [](CFrameInterface& f) {
         CIntRect bounds;
         f.GetBounds(bounds);
         return "bounds " + Text(bounds);
     },
     {{{"bounds 0,0,300,200"}, {"bounds 10,20,310,220"}, {"bounds 50,40,150,120"}, {"bounds 40,20,140,100"}}}},
    {"GetOriginX, GetOriginY",
     [](CFrameInterface& f) { return "origin " + std::to_string(f.GetOriginX()) + "," + std::to_string(f.GetOriginY()); },
     {{{"origin 0,0"}, {"origin 10,20"}, {"origin 0,0"}, {"origin 10,20"}}}},
    {"GetWidth, GetHeight",
     [](CFrameInterface& f) { return "size " + std::to_string(f.GetWidth()) + "x" + std::to_string(f.GetHeight()); },
     {{{"size 300x200"}, {"size 300x200"}, {"size 100x80"}, {"size 100x80"}}}},
    {"Clear, FillColor, FillByte",
     [](CFrameInterface& f) {
         // FillByte adds nothing to the expected lists; the recording target does not override it,
         // so it has no entry of its own.
         f.Clear();
         f.FillColor(kWhite);
         f.FillByte(1);
         return std::string();
     },
     {{{"clear all", "fill all"}, {"clear all", "fill all"}, {"clear all", "fill all"}, {"clear all", "fill all"}}}},
    {"GetPalette, HasPalette, hooks",
     [](CFrameInterface& f) {
         // One value that is set or true among the four is enough for "some", so "none" requires
         // that each of them answers null or false.
         return std::string(f.GetPalette() || f.HasPalette() || f.FrameHookA(1) || f.FrameHookB(1) ? "some" : "none");
     },
     {{{"none"}, {"none"}, {"none"}, {"none"}}}},
};

TEST(ProxyFrame, EveryOperationMovesAndClipsAsItsProxyDoes)
{
    const char* const kProxyNames[] = {"proxy", "offset proxy", "clipped proxy", "offset-clipped proxy"};
    for (const COperationRow& row : kOperationTable) {
        // Built anew for each row, so no operation can depend on state left by an earlier one.
        auto proxies = std::make_unique<CProxies>();
        // Gives the target a palette, so that the palette row's "none" is the proxies' own answer
        // and not just that of a target without one.
        proxies->m_Target.SetPalette(CColorTable());
        const auto all = proxies->All();
        for (size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(std::string(row.m_Name) + " through the " + kProxyNames[i]);
            // The target's calls are taken before the answer is appended, which is why expected
            // lists name the drawing first and the answer last. Taking them here also empties the
            // log for the next proxy.
            const std::string answer = row.m_Operation(*all[i]);
            Calls calls = proxies->m_Target.Take();
            if (!answer.empty())
                calls.push_back(answer);
            EXPECT_EQ(calls, row.m_Expected[i]);
        }
    }
}

// The target's origin is added to the offset: -4 + 10 gives 6 and -6 + 20 gives 14.
TEST(ProxyFrame, TheOffsetClippedOriginAddsTheTargetsOrigin)
{
    CRecordingTarget target;
    target.SetOrigin(-4, -6);
    COffsetClippedProxyFrame offsetClipped(&target);
    offsetClipped.SetOffset(10, 20);
    COffsetProxyFrame offset;
    offset.SetTarget(&target);
    offset.SetOffset(10, 20);
    EXPECT_EQ(offsetClipped.GetOriginX(), 6);
    EXPECT_EQ(offsetClipped.GetOriginY(), 14);
    EXPECT_EQ(offset.GetOriginX(), 10) << "the offset proxy answers its offset alone";
    EXPECT_EQ(offset.GetOriginY(), 20);
}

// How a window paints its children through the screen's proxy: save the origin and
// the bounds, point the proxy at the child, let it paint, put both back.
TEST(ProxyFrame, SavingAndRestoringTheStateGivesTheSameProxyBack)
{
    CRecordingTarget target;
    COffsetClippedProxyFrame proxy(&target);
    proxy.SetOffset(-100, -50);
    proxy.SetClipRect({0, 0, 180, 120});
    // Kept in target coordinates, to show at the end that offset and clip together lead back to
    // the same pixels.
    const CIntRect targetClip = proxy.GetTargetClipRect();

    // The target's origin is zero here, so the origin read equals the offset and can be handed
    // back to SetOffset.
    const int32_t savedX = proxy.GetOriginX();
    const int32_t savedY = proxy.GetOriginY();
    CIntRect savedBounds;
    // The clip lies wholly within the target, at (100, 50, 280, 170), so the bounds equal the clip
    // rectangle that was set and nothing is lost by saving them.
    proxy.GetBounds(savedBounds);
    // A child at (20, 10) of the window, 50 x 30, scrolled by nothing.
    proxy.SetOffset(savedX - 20, savedY - 10);
    // The offset is now (-120, -60), which puts the child's clip at (120, 60, 170, 90) in the
    // target. The fill reaches past it on all four sides and is cut to exactly that.
    proxy.SetClipRect({0, 0, 50, 30});
    proxy.FillRect({-5, -5, 100, 100}, kWhite);
    EXPECT_EQ(target.Take(), (Calls{"fill 120,60,170,90"})) << "the child paints in its own coordinates";
    // The offset goes back before the clip, since the saved bounds are in the coordinates of the
    // window and not of the child.
    proxy.SetOffset(savedX, savedY);
    proxy.SetClipRect(savedBounds);

    EXPECT_EQ(proxy.GetOffsetX(), -100);
    EXPECT_EQ(proxy.GetOffsetY(), -50);
    EXPECT_EQ(proxy.GetTargetClipRect(), targetClip);
    // The same fill as in the first test, with the same result, shows that drawing as well as the
    // stored state is back.
    proxy.FillRect({-5, -5, 5, 5}, kWhite);
    EXPECT_EQ(target.Take(), (Calls{"fill 100,50,105,55"}));
}

} // namespace
