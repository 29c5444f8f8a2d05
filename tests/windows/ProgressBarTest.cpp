/*
 * Checks a progress bar's size, fill, drawn pixels, caption and number conversions. Every test
 * starts from the bar that the fixture places on a scripted screen, changes its value or range,
 * and reads the derived results back. Only the colour test needs the screen to be drawn.
 */
#include "windows/ProgressBar.h"

#include "tests/support/ScriptedInput.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// A bar from 0 to 100 on a scripted screen whose font is 6 pixels a character and 10
// high: 82 x 20, a fill of up to 80 pixels.
class ProgressBar : public CScriptedInputTest
{
protected:
    void SetUp() override
    {
        m_pBar = new CJProgressBar(&m_Input.Screen(), 100.0f);
        m_Input.Screen().AddChild(m_pBar, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        m_pBar->SetPosition(10, 10);
    }

    CJProgressBar* m_pBar = nullptr;
};

TEST_F(ProgressBar, ANewBarFitsTwelveCharactersAndStandsAtItsMinimum)
{
    // Twelve characters of 6 pixels make 72; both sums then add 8 and 2 pixels around the text.
    EXPECT_EQ(m_pBar->GetWidth(), 72 + 8 + 2);
    EXPECT_EQ(m_pBar->GetHeight(), 10 + 8 + 2);
    EXPECT_EQ(m_pBar->GetValue(), 0.0f);
    EXPECT_STREQ(m_pBar->GetCaption(), "~CJProgressBar");
}

// The fill is the fraction of 80 pixels, rounded down: 99 gives 79.2 and so 79. Finite values
// beyond the range stop at its ends, but an infinite value gives 0, even a positive one.
TEST_F(ProgressBar, TheFillFollowsTheValueWithinTheBar)
{
    struct CCase
    {
        float m_Value;
        int32_t m_Fill;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const CCase& c : {CCase{-10.0f, 0}, CCase{0.0f, 0}, CCase{50.0f, 40}, CCase{99.0f, 79}, CCase{150.0f, 80},
                           CCase{nan, 0}, CCase{inf, 0}, CCase{-inf, 0}}) {
        m_pBar->SetValue(c.m_Value);
        EXPECT_EQ(m_pBar->GetFillWidth(), c.m_Fill) << c.m_Value;
    }
    m_pBar->SetRange(5.0f, 5.0f);
    m_pBar->SetValue(5.0f);
    EXPECT_EQ(m_pBar->GetFraction(), 0.0f) << "equal ends have no fraction";
    EXPECT_EQ(m_pBar->GetFillWidth(), 0);
}

TEST_F(ProgressBar, TheFillIsDrawnInTheSelectColour)
{
    m_pBar->SetValue(50.0f);
    // Empty, so that no text covers the sampled pixels.
    m_pBar->SetCaption("");
    m_Input.Draw();
    const uint32_t select = m_pBar->GetSelectColor().m_Rgb565;
    // The fill starts one pixel inside the bar, so 40 pixels cover columns 1 to 40 and column 41
    // is the first without the colour.
    EXPECT_EQ(m_Input.Target().GetPixelValue(10 + 30, 10 + 10), select);
    EXPECT_EQ(m_Input.Target().GetPixelValue(10 + 40, 10 + 10), select);
    EXPECT_NE(m_Input.Target().GetPixelValue(10 + 41, 10 + 10), select);
}

TEST_F(ProgressBar, ATemplateBuildsTheCaptionFromTheValueAndTheMaximum)
{
    m_pBar->SetRange(0.0f, 10.0f);
    struct CCase
    {
        const char* m_Template;
        float m_Value;
        const char* m_Caption;
    };
    const CCase cases[] = {
        {"%d of %d", 2.5f, "2 of 10"},  // halves go to even
        {"%d of %d", 3.5f, "4 of 10"},
        {"%d%%", 7.0f, "7%"},
        {"%g / %g", 2.5f, "2.5 / 10"},
        {"Loading", 5.0f, "Loading"},
        {"%d", std::numeric_limits<float>::quiet_NaN(), "0"},
        {"%d", 1e20f, "2147483647"},
    };
    // The template is set first, as SetValue then builds the caption from it. The value goes in
    // without being held to the range: 1e20 is cut only to the largest 32-bit integer, not to the
    // maximum of 10.
    for (const CCase& c : cases) {
        m_pBar->SetCaptionTemplate(c.m_Template);
        m_pBar->SetValue(c.m_Value);
        EXPECT_STREQ(m_pBar->GetCaption(), c.m_Caption) << c.m_Template;
    }
}

// Reading back cuts toward zero, unlike the caption, which rounds. -2.75 is below the minimum of 0
// and is still kept, so it reads as -2.
TEST_F(ProgressBar, AnIntegerCaptionSetsTheValueAndTheValueReadsBackTruncated)
{
    m_pBar->SetCaptionInt(42);
    EXPECT_EQ(m_pBar->GetValue(), 42.0f);
    m_pBar->SetValue(-2.75f);
    EXPECT_EQ(m_pBar->GetValueInt(), -2);
    m_pBar->SetValue(std::numeric_limits<float>::infinity());
    EXPECT_EQ(m_pBar->GetValueInt(), std::numeric_limits<int32_t>::max());
    m_pBar->SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m_pBar->GetValueInt(), 0);
}

} // namespace
