#include "windows/ScaledPicture.h"

#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A picture at a scale: the edges of its bounds scale as positions around its hot spot
// (rounded to the nearest pixel, at least one pixel a side); at scale 1, at a size
// that rounds back to its own, or past four menus a side, the frame itself is drawn.
TEST(ScaledPicture, TheBoundsScaleAroundTheHotSpot)
{
    const uint32_t depth = GetDisplayDepth();
    SetDisplayDepth(16);
    const struct
    {
        const char* m_Name;
        int32_t m_Width, m_Height, m_OriginX, m_OriginY;
        float m_Scale;
        CIntRect m_Bounds;
        bool m_Copy;
    } cases[] = {
        {"a corner at scale 1", 12, 12, 0, 0, 1.0f, {0, 0, 12, 12}, false},
        {"a right corner doubled", 12, 12, -12, 0, 2.0f, {-24, 0, 0, 24}, true},
        {"an edge above its hot spot", 1, 2, 0, -2, 1.40625f, {0, -3, 1, 0}, true},
        {"a plate at 800 x 600", 184, 28, -92, -14, 0.78125f, {-72, -11, 72, 11}, true},
        {"a pixel made smaller", 1, 1, 0, 0, 0.25f, {0, 0, 1, 1}, false},
        {"wider than four menus", 5000, 10, 0, 0, 1.0f, {0, 0, 5000, 10}, false},
        {"wider than four menus once doubled", 5000, 10, 0, 0, 2.0f, {0, 0, 5000, 10}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CFrame source;
        source.Create(c.m_Width, c.m_Height, 16);
        source.SetOrigin(c.m_OriginX, c.m_OriginY);
        const CScaledPicture picture(&source, c.m_Scale);
        ASSERT_TRUE(picture.IsSet());
        EXPECT_EQ(picture.GetBounds(), c.m_Bounds);
        CFrame* drawn = picture.GetDrawn();
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn != &source, c.m_Copy);
        EXPECT_EQ(drawn->GetWidth(), c.m_Bounds.GetWidth());
        EXPECT_EQ(drawn->GetHeight(), c.m_Bounds.GetHeight());
    }
    EXPECT_FALSE(CScaledPicture(nullptr, 2.0f).IsSet());
    EXPECT_EQ(CScaledPicture(nullptr, 2.0f).GetDrawn(), nullptr);
    SetDisplayDepth(depth);
}

} // namespace
