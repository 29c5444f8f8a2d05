#include "graphics/frames/ProxyFrame.h"

#include "graphics/frames/Color.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/Frame.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A 300 x 200 frame that records what reaches it instead of drawing.
class CRecordingTarget : public CFrame
{
public:
    CRecordingTarget()
    {
        m_Width = 300;
        m_Height = 200;
    }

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
    uint32_t GetPixelValue(int32_t x, int32_t y) const override { return uint32_t(x * 1000 + y); }
    bool HitTest(int32_t, int32_t) const override { return true; }
    void ApplyColorTable(const CIntRect& rect, const CColorTable&) override { Note("remap", rect); }

    std::vector<std::string> Take()
    {
        std::vector<std::string> calls;
        calls.swap(m_Calls);
        return calls;
    }

private:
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
const CColor kWhite(255, 255, 255, 255);

TEST(ProxyFrame, AnOffsetClippedProxyMovesThenClipsEveryDrawing)
{
    CRecordingTarget target;
    COffsetClippedProxyFrame proxy(&target);
    proxy.SetOffset(-100, -50);
    proxy.SetClipRect({0, 0, 200, 100});
    proxy.FillRect({-5, -5, 5, 5}, kWhite);
    EXPECT_EQ(target.Take(), (Calls{"fill 100,50,105,55"}));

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
    proxy.SetPixel(200, 0, kWhite);
    proxy.DrawAntialiasedLine(-10.0f, 20.0f, 10.0f, 20.0f, kWhite);
    EXPECT_EQ(target.Take(), (Calls{"fill 100,50,300,150", "clear 290,140,300,150",
                                    "remap 100,50,101,51", "line 100,60,299,60", "pixel 100,50",
                                    "aaline 100,70 110,70"}));

    proxy.FillColor(kWhite);
    proxy.Clear();
    EXPECT_EQ(target.Take(), (Calls{"fill all", "clear all"})) << "whole-frame fills are not clipped";
}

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
    proxy.FillRect({1000, 1000, 1100, 1100}, kWhite);
    CIntRect source{0, 0, 10, 10};
    CIntRect destination{1000, 1000, 1010, 1010};
    EXPECT_FALSE(proxy.Draw(&target, source, destination, nullptr));
    EXPECT_TRUE(target.Take().empty()) << "nothing is drawn through an empty clip";

    COffsetProxyFrame offset;
    offset.SetTarget(&target);
    offset.SetOffset(5, 6);
    offset.GetBounds(bounds);
    EXPECT_EQ(bounds, (CIntRect{5, 6, 305, 206}));
    EXPECT_EQ(offset.GetOriginX(), 5);

    CClippedProxyFrame clipped;
    clipped.SetTarget(&target);
    EXPECT_EQ(clipped.GetClipRect(), (CIntRect{0, 0, 300, 200}));
    clipped.SetClipRect({-10, 10, 20, 30});
    clipped.GetBounds(bounds);
    EXPECT_EQ(bounds, (CIntRect{0, 10, 20, 30}));
    EXPECT_EQ(clipped.GetWidth(), 30);
    clipped.SetPixel(25, 15, kWhite);
    clipped.SetPixel(5, 15, kWhite);
    EXPECT_EQ(target.Take(), (Calls{"pixel 5,15"}));
    EXPECT_EQ(clipped.GetObjectSize(), target.GetObjectSize() + 4);
}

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

} // namespace
