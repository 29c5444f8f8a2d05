// Window trees drawn through the screen window into 16-bit frames fenced with canaries.

#include "graphics/frames/Frame.h"
#include "tests/graphics/FrameFixtures.h"
#include "tests/graphics/text/FontFixtures.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ScriptedInput.h"
#include "windows/JWindow.h"
#include "windows/ScreenWindow.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A window that fills everything it may with its background colour (the clip alone
// keeps the fill in place), draws its caption at (4, 3) and then its children. A
// scribbling one also draws a line across everything and pixels just outside itself.
class CPaintedWindow : public CJWindow
{
public:
    // The caption goes to the base class, while the background is set here, because Draw reads it
    // back through GetBackgroundColor.
    CPaintedWindow(CJWindow* parent, const char* caption, const CColor& background) : CJWindow(parent, caption)
    {
        SetBackgroundColor(background);
    }

    void Draw(CFrameInterface* frame) override
    {
        constexpr int32_t kFar = std::numeric_limits<int32_t>::max();
        // Right minus left is twice the int32_t maximum here, so a frame that took the width in 32
        // bits before clipping would overflow.
        frame->FillRect({-kFar, -kFar, kFar, kFar}, GetBackgroundColor());
        if (m_Scribbles) {
            frame->DrawLine(-kFar, -kFar, kFar, kFar, GetHighlightColor());
            // Both pixels miss the window by one: in an 80 by 30 window the last pixel is (79,
            // 29), so (80, 30) is already outside.
            frame->SetPixel(-1, -1, GetHighlightColor());
            frame->SetPixel(GetWidth(), GetHeight(), GetHighlightColor());
        }
        DrawCaption(frame, 4, 3, 0);
        CJWindow::Draw(frame);
    }

    bool m_Scribbles = false;
};

// The parent owns the window, so the returned pointer is valid only as long as the parent keeps
// its child. The rectangle is in the parent's coordinates and is set after AddChild, so it has the
// last word over the placement.
CPaintedWindow* AddPainted(CJWindow& parent, const char* caption, const CIntRect& rect, const CColor& color)
{
    auto* window = new CPaintedWindow(&parent, caption, color);
    parent.AddChild(window, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    window->SetRect(rect);
    return window;
}

class WindowDrawing : public CFontDataTest
{
protected:
    // Gives the raw 16-bit value, which compares directly with CColor::m_Rgb565. A pixel nothing
    // has drawn on reads 0, a value none of the colours below has.
    uint16_t Pixel(int32_t x, int32_t y) const { return uint16_t(m_Canvas.Get(x, y)); }

    CCanvas m_Canvas{320, 200, 16};
};

const CColor kGrey(90, 90, 100, 255);
const CColor kBlue(40, 60, 140, 255);
const CColor kGreen(30, 130, 60, 255);
const CColor kRed(170, 40, 40, 255);
const CColor kSand(200, 180, 120, 255);

TEST_F(WindowDrawing, ATreeDrawsEachWindowInsideItsParent)
{
    // Declared before the input, so the font is destroyed after the screen that holds a pointer to
    // it.
    CFont font;
    Prepare(font, "!default.ttf", 12);
    CScriptedInput input(&m_Canvas.Frame(), &font);
    CScreenWindow& screen = input.Screen();
    AddPainted(screen, "", {0, 0, 320, 200}, kGrey);
    CPaintedWindow* panel = AddPainted(screen, "&Options", {20, 20, 220, 160}, kBlue);
    // The panel starts at (20, 20), so this window covers (30, 50) to (110, 80) on the screen. Its
    // outline lies one pixel outside, which is why the focus colour is looked for at x = 29.
    CPaintedWindow* save = AddPainted(*panel, "Save &As", {10, 30, 90, 60}, kGreen);
    save->SetTabStop(true);
    // On the screen this reaches from x = 120 to 280, but the panel ends at 220: the pixel at 210
    // must be red and the one at 230 the grey behind.
    AddPainted(*panel, "Cut off at the panel's edge", {100, 30, 260, 60}, kRed);
    AddPainted(*panel, "Disabled", {10, 70, 90, 100}, kSand)->SetEnabled(false);
    AddPainted(*panel, "/\\", {100, 70, 120, 90}, kGreen);
    AddPainted(*panel, "\\/", {125, 70, 145, 90}, kGreen);
    AddPainted(*panel, "><", {150, 70, 170, 90}, kGreen);
    AddPainted(*panel, "Outlined", {10, 110, 90, 130}, kSand)->SetPermanentOutline(true);
    AddPainted(screen, "Off screen", {260, 150, 400, 260}, kSand);
    screen.ActivateChild(panel);
    // The flag is global, so it is switched off right after the draw, before the checks, and later
    // tests don't inherit it.
    g_KeyboardNavigation = true;

    input.Draw();
    g_KeyboardNavigation = false;
    EXPECT_FALSE(ZmWriteTestPicture("windows/tree", m_Canvas.Frame(), 2).empty());

    EXPECT_TRUE(m_Canvas.CanariesIntact());
    EXPECT_EQ(Pixel(5, 5), kGrey.m_Rgb565);
    EXPECT_EQ(Pixel(100, 70), kGreen.m_Rgb565) << "inside Save As, below its caption";
    EXPECT_EQ(Pixel(210, 75), kRed.m_Rgb565) << "the part of the red window inside the panel";
    EXPECT_EQ(Pixel(230, 75), kGrey.m_Rgb565) << "not past the panel's edge";
    EXPECT_EQ(Pixel(29, 65), panel->GetFocusColor().m_Rgb565) << "the focus outline around Save As";
    EXPECT_EQ(Pixel(29, 130), panel->GetOutlineColor().m_Rgb565) << "the permanent outline";
    EXPECT_EQ(Pixel(300, 190), kSand.m_Rgb565) << "the part of the window on the screen";
    EXPECT_EQ(Pixel(319, 199), kSand.m_Rgb565);
}

TEST_F(WindowDrawing, NoRectangleMakesAWindowWriteOutsideTheFrame)
{
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    CScriptedInput input(&m_Canvas.Frame(), nullptr);
    CScreenWindow& screen = input.Screen();
    // In order: the whole range, across the top left corner, past the bottom right, empty,
    // inverted, and at the far ends of the range.
    const CIntRect rects[] = {
        {kMin, kMin, kMax, kMax}, {-50, -50, 10, 10}, {300, 180, 5000, 5000}, {40, 40, 40, 40},
        {60, 30, 20, 10},         {kMax - 5, kMax - 5, kMax, kMax}, {kMin, 0, kMin + 10, 10},
    };
    // Earlier trees stay on the screen, so the one draw below goes through all seven, 21 windows
    // in total.
    for (const CIntRect& rect : rects) {
        CPaintedWindow* outer = AddPainted(screen, "outer", rect, kBlue);
        // Nested offsets must not wrap either: under the outer window at kMax - 5, adding this
        // left edge of kMax / 2 no longer fits an int32_t.
        CPaintedWindow* inner = AddPainted(*outer, "inner", {kMax / 2, kMin / 2, kMax, kMax}, kRed);
        CPaintedWindow* deep = AddPainted(*inner, "deep", {kMin, kMin, kMax, kMax}, kGreen);
        deep->SetTabStop(true);
        for (CPaintedWindow* window : {outer, inner, deep})
            window->m_Scribbles = true;
        outer->SetScrollOffset(kMax, kMax);
    }
    g_KeyboardNavigation = true;
    input.Draw();
    g_KeyboardNavigation = false;
    EXPECT_TRUE(m_Canvas.CanariesIntact());
}

TEST_F(WindowDrawing, HiddenWindowsAndWindowsOutsideTheirParentDrawNothing)
{
    CScriptedInput input(&m_Canvas.Frame(), nullptr);
    CScreenWindow& screen = input.Screen();
    CPaintedWindow* hidden = AddPainted(screen, "", {0, 0, 50, 50}, kRed);
    hidden->Show(false, false);
    CPaintedWindow* panel = AddPainted(screen, "", {100, 100, 150, 150}, kBlue);
    // The panel is 50 wide and this child starts at 60, so it would cover x = 160 to 180 on the
    // screen, wholly beyond the panel's edge at 150.
    AddPainted(*panel, "", {60, 0, 80, 20}, kRed);
    input.Draw();
    EXPECT_EQ(Pixel(10, 10), 0) << "a hidden window";
    EXPECT_EQ(Pixel(165, 105), 0) << "a child beside its parent";
    EXPECT_EQ(Pixel(120, 120), kBlue.m_Rgb565);
}

} // namespace
