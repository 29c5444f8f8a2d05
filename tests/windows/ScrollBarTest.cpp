/*
 * Checks a scroll bar inside a logging panel: how range and position become thumb pixels, how
 * presses, drags and wheel notches become positions, and which of these changes notify the parent.
 * Most tests set a range and a position, then play input in screen coordinates through Run, while
 * rectangles and cursor lookups use the bar's own coordinates, 100 less on both axes. Other tests
 * cover the link to a scrolled window, the cursor of each part and the glyphs drawn on the
 * buttons.
 */
#include "windows/ScrollBar.h"

#include "graphics/sequences/Sequence.h"
#include "tests/graphics/text/FontFixtures.h"
#include "tests/support/ScriptedInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

// A vertical bar 15 x 130 at (100, 100) in a panel that logs its notices: the buttons
// take 15 pixels at each end and leave a track of 100.
class ScrollBar : public CScriptedInputTest
{
protected:
    // The panel starts at the screen's origin, so the bar's place in the panel is also its place
    // on the screen. The rectangle is set after AddChild and replaces the size the bar was given
    // there.
    void SetUp() override
    {
        m_pPanel = Add("P", {0, 0, 400, 400});
        m_pPanel->m_LogNotify = true;
        m_pBar = new CJScrollBar(m_pPanel, CJScrollBar::kVertical);
        m_pPanel->AddChild(m_pBar, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        m_pBar->SetRect({100, 100, 115, 230});
    }

    CProbeWindow* m_pPanel = nullptr;
    CJScrollBar* m_pBar = nullptr;
};

TEST_F(ScrollBar, ANewBarIsAsThickAsTheScaleSays)
{
    EXPECT_EQ(ScrollBarThickness(), 15);
    auto* bar = new CJScrollBar(m_pPanel, CJScrollBar::kHorizontal);
    m_pPanel->AddChild(bar, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    // The length comes out one thickness more than the panel's 400.
    EXPECT_EQ(bar->GetWidth(), 415);
    EXPECT_EQ(bar->GetHeight(), 15);
    EXPECT_EQ(bar->GetMaximum(), 1000.0f);
    // 15 x 1.5 = 22.5, which becomes 22 whole pixels.
    SetScrollBarScale(1.5f);
    EXPECT_EQ(ScrollBarThickness(), 22);
    SetScrollBarScale(std::numeric_limits<float>::quiet_NaN());
    SetScrollBarScale(-1.0f);
    EXPECT_EQ(ScrollBarThickness(), 22) << "a scale that is no size is ignored";
    // The scale is shared by all bars, so later tests need it back at 1.
    SetScrollBarScale(1.0f);
}

TEST_F(ScrollBar, TheThumbLengthFollowsTheTrackAndTheRange)
{
    EXPECT_EQ(m_pBar->GetTrackRect(), (CIntRect{0, 15, 15, 115}));
    EXPECT_EQ(m_pBar->GetFirstButtonRect(), (CIntRect{0, 0, 15, 15}));
    EXPECT_EQ(m_pBar->GetSecondButtonRect(), (CIntRect{0, 115, 15, 130}));
    struct CCase
    {
        float m_Minimum;
        float m_Maximum;
        int32_t m_Thumb;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const CCase cases[] = {
        {0.0f, 1000.0f, 9},        // trunc(100 x 100 / 1100)
        {0.0f, 100000.0f, 4},      // never below 4 pixels
        {0.0f, 0.0f, 100},         // no range: the whole track
        {10.0f, 0.0f, 100},        // an inverted range too
        {0.0f, inf, 100},          // and a range that is no number
        {-inf, inf, 100},
    };
    for (const CCase& c : cases) {
        m_pBar->SetRange(c.m_Minimum, c.m_Maximum);
        const CIntRect& thumb = m_pBar->GetThumbRect();
        EXPECT_EQ(thumb.bottom - thumb.top, c.m_Thumb) << c.m_Minimum << ".." << c.m_Maximum;
        EXPECT_GE(thumb.top, 15);
        // With a range of zero or infinity, a plain travel divided by range would give infinity or
        // no number, and each later position would inherit it.
        EXPECT_TRUE(std::isfinite(m_pBar->GetPixelsPerUnit()));
    }
    // A thumb of 9 pixels in a track of 100 leaves 91 to travel. Position 500 gives 45.5, cut to
    // 45, below the first button's 15 pixels. At the maximum, the thumb ends exactly at the
    // track's end: 15 + 91 + 9 = 115.
    m_pBar->SetRange(0.0f, 1000.0f);
    m_pBar->SetPosition(500.0f, true);
    EXPECT_EQ(m_pBar->GetThumbRect().top, 15 + 45) << "trunc(500 x 91 / 1000)";
    // A position beyond the range is clamped to the maximum before it is turned into pixels, so a
    // huge value cannot overflow the integer coordinates.
    m_pBar->SetPosition(1e30f, true);
    EXPECT_EQ(m_pBar->GetPosition(), 1000.0f);
    EXPECT_EQ(m_pBar->GetThumbRect().bottom, 115);
}

TEST_F(ScrollBar, PressesOnTheTrackPageTowardThemAndOnTheThumbStartADrag)
{
    m_pBar->SetRange(0.0f, 1000.0f);
    m_pBar->SetPosition(500.0f, true);
    // The thumb is at 160..168 on the screen.
    EXPECT_EQ(Notices(Run({{{MoveTo(107, 200), Press(0)}}, {{Release(0)}}})), (Calls{"P.notify ~CJScrollBar 1"}));
    // Without a page step of its own, the bar pages by 10. The thumb then starts at 161 on the
    // screen, so the next press at 130 is before it and pages back.
    EXPECT_EQ(m_pBar->GetPosition(), 510.0f) << "after the thumb pages down";
    Run({{{MoveTo(107, 130), Press(0)}}, {{Release(0)}}});
    EXPECT_EQ(m_pBar->GetPosition(), 500.0f) << "before the thumb pages up";

    // The thumb rectangle is relative to the bar, and the 100 makes it a screen row.
    const int32_t top = 100 + m_pBar->GetThumbRect().top;
    EXPECT_EQ(Notices(Run({{{MoveTo(107, top), Press(0)}}})), Calls{});
    EXPECT_EQ(m_pBar->GetPressedPart(), CJScrollBar::kPartThumb) << "the thumb's top row is the thumb";
    EXPECT_EQ(m_pBar->GetPosition(), 500.0f);
    EXPECT_EQ(Notices(Run({{{MoveTo(107, top + 10)}}, {{Release(0)}}})), (Calls{"P.notify ~CJScrollBar 1"}));
    // One unit is 91 / 1000 = 0.091 pixels, so 10 pixels are about 109.89 units. The drag starts
    // from the exact 500; reading the position back from the thumb's cut pixel, 45 / 0.091, would
    // start it near 494.5 and make it jump.
    EXPECT_NEAR(m_pBar->GetPosition(), 500.0f + 10.0f / 0.091f, 0.01f);
    EXPECT_EQ(m_pBar->GetPressedPart(), CJScrollBar::kPartNone);
}

TEST_F(ScrollBar, TheUpButtonAtTheTopNotifiesNobodyHoweverLongItIsHeld)
{
    m_pBar->SetRange(0.0f, 1000.0f);
    std::vector<CScriptedInput::CStep> held{{{MoveTo(107, 105), Press(0)}}};
    // Forty steps of 33 ms hold the button for about 1.3 seconds. Each repeat asks for a position
    // below 0, is clamped back to 0 and, having changed nothing, sends no notice.
    for (int i = 0; i < 40; ++i)
        held.push_back({{}, 33});
    held.push_back({{Release(0)}});
    Calls calls = Run(held);
    EXPECT_EQ(m_pBar->GetPosition(), 0.0f);
    EXPECT_EQ(Notices(calls), Calls{});
    m_pBar->SetPosition(0.5f, true);
    // The release is taken off so that the button is still down for the checks that follow. The
    // half unit left above the top is used up by the press.
    held.pop_back();
    Run(held);
    EXPECT_TRUE(m_Input.Screen().IsAutoRepeatFired()) << "the press repeats";
    EXPECT_EQ(m_pBar->GetPressedPart(), CJScrollBar::kPartFirstButton);
    EXPECT_EQ(Notices(Run({{{Release(0)}}})), Calls{});
    EXPECT_EQ(m_pBar->GetPosition(), 0.0f);
    // The down button steps by the line step, and holding it repeats.
    Run(std::vector<CScriptedInput::CStep>(1, {{MoveTo(107, 225), Press(0)}}));
    // The press itself makes one line step, with no wait for a repeat.
    EXPECT_EQ(m_pBar->GetPosition(), 1.0f);
    std::vector<CScriptedInput::CStep> wait(30, CScriptedInput::CStep{{}, 33});
    Run(wait);
    Run({{{Release(0)}}});
    // The wait is 30 x 33 = 990 ms. With steps of 1, a position above 2 takes the press and at
    // least two repeats.
    EXPECT_GT(m_pBar->GetPosition(), 2.0f);
}

// Three notches down are 3 x 12 x 10 = 360, and one notch up takes 120 off again. Both results lie
// inside the default range, so clamping plays no part.
TEST_F(ScrollBar, AWheelNotchMovesTwelveLineSteps)
{
    m_pBar->SetLineStep(10.0f);
    Run({{{MoveTo(107, 150), Wheel(-3)}}});
    EXPECT_EQ(m_pBar->GetPosition(), 360.0f);
    Run({{{Wheel(1)}}});
    EXPECT_EQ(m_pBar->GetPosition(), 240.0f);
}

TEST_F(ScrollBar, AThumbDragWithoutTravelMovesNothing)
{
    // With no range, the thumb fills the track and has no pixels to travel, so the 40 pixels of
    // the drag cannot be divided into units.
    m_pBar->SetRange(0.0f, 0.0f);
    Run({{{MoveTo(107, 150), Press(0)}}, {{MoveTo(107, 190)}}, {{Release(0)}}});
    EXPECT_EQ(m_pBar->GetPosition(), 0.0f);
    m_pBar->SetRange(0.0f, 10.0f);
    // NaN compares false with every number, so clamping by comparison alone can let it through.
    m_pBar->SetPosition(std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_EQ(m_pBar->GetPosition(), 0.0f) << "no number is no position";
}

TEST_F(ScrollBar, APositionChangeScrollsTheTargetWindow)
{
    auto* page = new CJWindow(m_pPanel, "page");
    m_pPanel->AddChild(page, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    page->SetRect({0, 0, 100, 100});
    page->SetContentSize(100, 500);
    m_pBar->SetTargetWindow(page);
    // The sync derives the steps and the range from the window: 500 - 100 = 400 as the maximum,
    // the visible 100 as the page and a tenth of it as the line.
    m_pBar->SyncToWindow(page);
    EXPECT_EQ(m_pBar->GetMaximum(), 400.0f);
    EXPECT_EQ(m_pBar->GetPageStep(), 100.0f);
    EXPECT_EQ(m_pBar->GetLineStep(), 10.0f);
    // The window scrolls in whole pixels, so the fraction is dropped on the way.
    m_pBar->SetPosition(120.5f, false);
    EXPECT_EQ(page->GetScrollY(), 120);
    m_pBar->SetPosition(2000.0f, false);
    EXPECT_EQ(page->GetScrollY(), 400) << "the window clamps the offset to its content";

    // Content that fits: no range, and the window back at the top.
    page->SetContentSize(100, 80);
    // At 80 pixels of content in a window of 100, the difference would be -20; the range becomes 0
    // to 0 instead of an inverted one.
    m_pBar->SyncToWindow(page);
    EXPECT_EQ(m_pBar->GetMinimum(), 0.0f);
    EXPECT_EQ(m_pBar->GetMaximum(), 0.0f);
    EXPECT_EQ(m_pBar->GetPosition(), 0.0f);
    EXPECT_EQ(page->GetScrollY(), 0);
}

// The side that lies within the bar moves to one pixel beyond it: a left edge at 105 goes to 116,
// a right edge at 110 to 99. A rectangle that spans the bar, such as 90 to 200, has no such side
// and stays as it is, as does one above the bar.
TEST_F(ScrollBar, TheBarsAreaComesOutOfARectangleOnOneSide)
{
    struct CCase
    {
        CIntRect m_Rect;
        bool m_Changed;
        CIntRect m_Result;
    };
    // The bar lies at 100..115 across the screen.
    const CCase cases[] = {
        {{105, 120, 200, 140}, true, {116, 120, 200, 140}},
        {{0, 120, 110, 140}, true, {0, 120, 99, 140}},
        {{0, 120, 90, 140}, false, {0, 120, 90, 140}},
        {{90, 120, 200, 140}, false, {90, 120, 200, 140}},
        {{105, 0, 200, 50}, false, {105, 0, 200, 50}},
    };
    for (const CCase& c : cases) {
        CIntRect rect = c.m_Rect;
        EXPECT_EQ(m_pBar->ExcludeFromRect(rect, {0, 0}), c.m_Changed);
        EXPECT_EQ(rect, c.m_Result);
    }
    // The second argument is the offset of the rectangle's origin on the screen. Left 5 is 105
    // there, moves to 116 and is stored as 116 - 100 = 16.
    CIntRect shifted{5, 20, 100, 40};
    EXPECT_TRUE(m_pBar->ExcludeFromRect(shifted, {100, 100}));
    EXPECT_EQ(shifted.left, 16);
}

TEST_F(ScrollBar, EveryPartHasItsCursor)
{
    // Each id gets a sequence of its own, so the address returned tells which id was chosen.
    CSequence cursors[kCursorCount];
    for (int32_t id = 0; id < kCursorCount; ++id)
        SetCursorFrame(id, &cursors[id]);
    m_pBar->SetRange(0.0f, 1000.0f);
    m_pBar->SetPosition(500.0f, true);
    // At position 500 the thumb covers rows 60 to 68, so 62 hits it, 30 is the track before it and
    // 100 the track after it. The point (20,100) is to the right of the bar and gets the plain
    // pointer.
    EXPECT_EQ(m_pBar->GetCursor({7, 5}), &cursors[15]);
    EXPECT_EQ(m_pBar->GetCursor({7, 125}), &cursors[17]);
    EXPECT_EQ(m_pBar->GetCursor({7, 62}), &cursors[9]);
    EXPECT_EQ(m_pBar->GetCursor({7, 30}), &cursors[16]);
    EXPECT_EQ(m_pBar->GetCursor({7, 100}), &cursors[18]);
    EXPECT_EQ(m_pBar->GetCursor({20, 100}), &cursors[0]);
    CSequence* cursor = nullptr;
    // Screen row 162 is row 62 of the bar, on the thumb. While the thumb is held, its cursor
    // changes from 9 to 10.
    Run({{{MoveTo(107, 162), Press(0)}}});
    EXPECT_TRUE(m_pBar->MouseMove({107, 170}, {0, 8}, cursor));
    EXPECT_EQ(cursor, &cursors[10]);
    Run({{{Release(0)}}});
    // The table would otherwise keep pointers to the local sequences after they are gone.
    for (int32_t id = 0; id < kCursorCount; ++id)
        SetCursorFrame(id, nullptr);
}

// A range of half a unit counts as empty and a range of 1 does not, and the bar comes back by
// itself when the range grows.
TEST_F(ScrollBar, HidingWhenEmptyFollowsTheRange)
{
    m_pBar->SetHideWhenEmpty(true);
    m_pBar->SetRange(0.0f, 0.5f);
    EXPECT_FALSE(m_pBar->IsVisible());
    m_pBar->SetRange(0.0f, 1.0f);
    EXPECT_TRUE(m_pBar->IsVisible());
}

// The codes of the glyphs a bar drew.
std::multiset<int32_t> DrawnGlyphs(CJScrollBar& bar, const CFixedMetricsFont* font)
{
    CRecordingFrame frame;
    bar.Draw(&frame);
    std::multiset<int32_t> codes;
    // A drawn source that is no glyph of the font gives a negative code and is skipped. The
    // multiset keeps repeated glyphs but forgets the drawing order, so a test does not depend on
    // which button is drawn first.
    for (const CRecordingFrame::CDrawn& drawn : frame.m_Drawn)
        if (font) {
            if (const int32_t code = font->CodeOf(drawn.m_pSource); code >= 0)
                codes.insert(code);
        }
    return codes;
}

// The triangles 0x25B2 and 0x25BC point up and down, so they suit a vertical bar alone. The
// horizontal bar keeps to 30 and 31 even with a font that has the triangles.
TEST_F(ScrollBar, AFontWithoutTheArrowsDrawsTheEightBitCharactersInstead)
{
    CFixedMetricsFont plain({{30, 5}, {31, 5}, {'a', 5}});
    m_pBar->SetFont(&plain);
    EXPECT_EQ(DrawnGlyphs(*m_pBar, &plain), (std::multiset<int32_t>{30, 31}));
    CFixedMetricsFont arrows({{30, 5}, {31, 5}, {0x25B2, 7}, {0x25BC, 7}});
    m_pBar->SetFont(&arrows);
    EXPECT_EQ(DrawnGlyphs(*m_pBar, &arrows), (std::multiset<int32_t>{0x25B2, 0x25BC}));
    auto* horizontal = new CJScrollBar(m_pPanel, CJScrollBar::kHorizontal);
    m_pPanel->AddChild(horizontal, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    horizontal->SetFont(&arrows);
    EXPECT_EQ(DrawnGlyphs(*horizontal, &arrows), (std::multiset<int32_t>{30, 31}));
}

class ScrollBarFont : public CFontDataTest
{
};

TEST_F(ScrollBarFont, TheSampleFontHasTheArrows)
{
    CFont font;
    Prepare(font, "!default.ttf", 12);
    EXPECT_TRUE(font.HasGlyph(0x25B2));
    EXPECT_TRUE(font.HasGlyph(0x25BC));
    EXPECT_TRUE(font.HasGlyph('A'));
    EXPECT_FALSE(font.HasGlyph(0x0378)) << "an unassigned code has only the stand-in";
    EXPECT_FALSE(font.HasGlyph(10));
}

} // namespace
