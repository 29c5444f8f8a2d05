/*
 * Checks how a text label measures itself, cuts its caption, and answers for shortcuts, tips, tab
 * order and the cursor. Labels are built on the fixture's scripted screen, and sizes are worked
 * out by hand from the fixed character width, line height and bevel. Most tests change one
 * property at a time and read the size or text back at once, so the order of the calls within a
 * test matters. The tip tests also send pointer moves through the scripted input and read the
 * result from the screen.
 */
#include "windows/StaticText.h"

#include "graphics/sequences/Sequence.h"
#include "tests/support/ScriptedInput.h"
#include "windows/Button.h"
#include "windows/EditBox.h"

#include <gtest/gtest.h>

namespace {

// Labels on a scripted screen whose font draws every character 6 pixels wide in lines
// 10 pixels high; the bevel is 4 pixels.
class StaticText : public CScriptedInputTest
{
protected:
    // Without a parent the label goes on the scripted screen. The tests never delete it, as it
    // goes with the window it was added to.
    CJStaticText* Make(const char* text, CJWindow* parent = nullptr)
    {
        CJWindow* owner = parent ? parent : &m_Input.Screen();
        auto* label = new CJStaticText(owner, text);
        owner->AddChild(label, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        return label;
    }
};

TEST_F(StaticText, ASingleLineLabelGrowsToItsCaptionButNeverShrinks)
{
    CJStaticText* label = Make("");
    EXPECT_EQ(label->GetWidth(), 3 * 6 + 8) << "an empty label is as wide as XXX";
    EXPECT_EQ(label->GetHeight(), 10 + 8 + 2);
    // Six characters need 6 * 6 + 8 = 44 pixels, more than the 26 of the empty label, so it grows.
    // The "a" below needs only 14, and the width stays at 44.
    label->SetCaption("abcdef");
    EXPECT_EQ(label->GetWidth(), 6 * 6 + 8);
    label->SetCaption("a");
    EXPECT_EQ(label->GetWidth(), 6 * 6 + 8);
    EXPECT_FALSE(label->IsMultiLine());
}

TEST_F(StaticText, LinesSplitAtLineFeedsSizeTheLabelToTheWidestLine)
{
    CJStaticText* label = Make("a\nbb");
    EXPECT_TRUE(label->IsMultiLine());
    // The wider line "bb" gives 12 pixels, the bevel 8, and a label of several lines takes 2 more
    // than a single-line one: 22 in all.
    EXPECT_EQ(label->GetWidth(), 2 * 6 + 2 * 4 + 2);
    // Two lines with a spacing of two layout units, and the bevel's room.
    EXPECT_EQ(label->GetHeight(), 2 * 10 + 4 + 2 * 4 + 2);
    label->SetCaption("single");
    EXPECT_FALSE(label->IsMultiLine());
}

TEST_F(StaticText, AWrappedLabelTakesTheSizeOfItsLayoutAndAMaximumHeightCutsIt)
{
    CJStaticText* label = Make("aaa bbb ccc");
    // 40 pixels inside the bevel: one word a line.
    label->SetWrapWidth(50);
    // "aaa bbb" would take 7 * 6 = 42 pixels, just over the 40 available, so each word gets its
    // own line and the widest is 18. The label shrinks to 28 instead of keeping the wrap width of
    // 50.
    EXPECT_EQ(label->GetWidth(), 3 * 6 + 10);
    EXPECT_EQ(label->GetHeight(), 3 * 10 + 2 * 4 + 10);
    label->SetMaximumHeight(25);
    EXPECT_EQ(label->GetHeight(), 25);
    // Switched off before the caption changes, so that the new text does not set off a new
    // measurement.
    label->SetAutoSize(false);
    label->SetCaption("a much longer text that would need more lines");
    EXPECT_EQ(label->GetHeight(), 25) << "without auto-size the caption changes nothing";
}

// Lines 10 pixels high, 4 apart, inside a bevel of 4 (10 pixels of height in all): a
// maximum height keeps the lines that fit, the last one ending in "...", and the label
// takes their height; lines that all fit are drawn as they are.
TEST_F(StaticText, AMaximumHeightKeepsTheLinesThatFitTheLastEndingInAnEllipsis)
{
    CJStaticText* label = Make("aaaaaa\nbbbbbb\ncccccc\ndddddd");
    // Room for two lines and the one gap between them, 34 pixels. The second line, cut to "bb...",
    // is 30 pixels wide against 36 for the first, so the first still sets the width.
    label->SetMaximumHeight(10 + 2 * 10 + 4);
    EXPECT_TRUE(label->IsCaptionCut());
    EXPECT_STREQ(label->GetShownCaption().GetText(), "aaaaaa\nbb...") << "the dots in place of the end that leaves room";
    EXPECT_EQ(label->GetHeight(), 10 + 2 * 10 + 4);
    EXPECT_EQ(label->GetWidth(), 6 * 6 + 10) << "as wide as the widest line, as before";
    EXPECT_STREQ(label->GetCaption(), "aaaaaa\nbbbbbb\ncccccc\ndddddd") << "the caption stays whole";

    // Exactly the 62 pixels that four lines and three gaps need, so the limit itself still counts
    // as fitting. The lines cut before come back because the label keeps its whole caption apart
    // from the shown one.
    label->SetMaximumHeight(10 + 4 * 10 + 3 * 4);
    EXPECT_FALSE(label->IsCaptionCut());
    EXPECT_STREQ(label->GetShownCaption().GetText(), "aaaaaa\nbbbbbb\ncccccc\ndddddd");
    EXPECT_EQ(label->GetHeight(), 10 + 4 * 10 + 3 * 4);

    // Less than the bevel alone takes, so no line fits by height.
    label->SetMaximumHeight(3);
    EXPECT_STREQ(label->GetShownCaption().GetText(), "aa...") << "at least one line";
    EXPECT_EQ(label->GetHeight(), 3) << "the window still no taller than the maximum";
}

TEST_F(StaticText, ANewFontMeasuresTheLabelAfresh)
{
    CJStaticText* label = Make("abcdef");
    CLayoutFont narrow(10, 2);
    // The width falls from 44 to 20, so a change of font may shrink a label where a change of
    // caption may not.
    label->SetFont(&narrow);
    EXPECT_EQ(label->GetWidth(), 6 * 2 + 8);
    // The narrow font is a local of the test, while the label lives on with the fixture's screen,
    // so the label must stop pointing at it before the test ends. No measuring is done, hence the
    // unchanged width.
    label->SetFontNoLayout(&m_Input.Font());
    EXPECT_EQ(label->GetWidth(), 6 * 2 + 8);
}

TEST_F(StaticText, ACaptionWithoutAShortcutClearsTheShortcutOfTheOneBefore)
{
    CJStaticText* label = Make("&Name");
    EXPECT_STREQ(label->GetCaption(), "Name");
    // The "&" marks the next character as the shortcut and is taken out of the caption. An index
    // of 255, checked below, means there is none.
    EXPECT_EQ(label->GetShortcutKey(), uint32_t('N'));
    label->SetCaption("Name");
    EXPECT_EQ(label->GetShortcutKey(), 0u);
    EXPECT_EQ(label->GetShortcutIndex(), 255);
    label->SetAlignment(2);
    EXPECT_EQ(label->GetShortcutIndex(), 255) << "applying the caption again keeps it as it was given";
    label->SetCaption("&Name");
    // The stored caption no longer holds the "&", so laying it out again from that text alone
    // would lose the shortcut.
    label->SetAlignment(1);
    EXPECT_EQ(label->GetShortcutKey(), uint32_t('N'));
}

TEST_F(StaticText, ACutOffCaptionShowsWholeAsATipOverTheCaption)
{
    CJStaticText* label = Make("A long caption");
    // The label is 30 pixels wide and the caption needs 14 * 6 = 84, so it is cut off. The tip
    // starts one bevel in from the label's left edge, over the caption itself.
    label->SetRect({100, 100, 130, 120});
    Run({{{MoveTo(110, 110)}}});
    CScreenWindow& screen = m_Input.Screen();
    EXPECT_EQ(std::string(screen.GetToolTipText().GetText()), "A long caption");
    EXPECT_EQ(screen.GetToolTipBox().left, 100 + 4);
    EXPECT_EQ(screen.GetToolTipBox().top, 100 + 4 + 1);

    label->SetAlignment(2);
    // Lined up with the caption's right end, the tip would start at about 330 - 4 - 84 = 242, so
    // it is held at the label's left edge, 300.
    label->SetRect({300, 100, 330, 120});
    screen.HideToolTip();
    Run({{{MoveTo(310, 110)}}});
    EXPECT_EQ(screen.GetToolTipBox().left, 300) << "a right-aligned tip never starts left of the label";

    // Now 100 - 8 = 92 pixels are free for the 84 of the caption.
    label->SetRect({100, 100, 200, 120});
    Run({{{MoveTo(150, 110)}}});
    EXPECT_TRUE(screen.GetToolTipText().IsEmpty()) << "a caption that fits passes the request on";

    label->SetExtraToolTipText("More");
    // The pointer moves by one pixel so that the screen gets a new move to answer.
    Run({{{MoveTo(151, 110)}}});
    EXPECT_EQ(std::string(screen.GetToolTipText().GetText()), "More");
    EXPECT_EQ(screen.GetToolTipBox().left, 151) << "an extra text alone shows at the pointer";
    label->SetRect({100, 100, 130, 120});
    screen.HideToolTip();
    Run({{{MoveTo(110, 111)}}});
    EXPECT_EQ(std::string(screen.GetToolTipText().GetText()), "A long caption\nMore");
}

TEST_F(StaticText, ALabelIsButtonLikeBeforeATabStopThatIsNot)
{
    CJStaticText* label = Make("&Name");
    EXPECT_FALSE(label->IsButtonLike()) << "nothing follows";
    // The tab order follows the order of adding, so the edit box becomes the label's next tab
    // stop.
    auto* box = new CJEditBox(&m_Input.Screen(), "");
    m_Input.Screen().AddChild(box, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    EXPECT_TRUE(label->IsButtonLike());
    auto* button = new CJButton(&m_Input.Screen(), "OK", nullptr);
    m_Input.Screen().AddChild(button, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    EXPECT_FALSE(box->IsButtonLike());
    CJStaticText* second = Make("Second");
    // Both labels are made tab stops, so the third is the stop that the second one looks at.
    second->SetTabStop(true);
    CJStaticText* third = Make("Third");
    third->SetTabStop(true);
    // A chain of labels asks one step only.
    EXPECT_TRUE(second->IsButtonLike());
}

TEST_F(StaticText, TheFingerCursorShowsOverAnEnabledLabelWithTheOption)
{
    CSequence finger;
    SetCursorFrame(kCursorFinger, &finger);
    CJStaticText* label = Make("Link");
    EXPECT_NE(label->GetCursor({0, 0}), &finger);
    label->SetFingerCursor(true);
    EXPECT_EQ(label->GetCursor({0, 0}), &finger);
    label->SetEnabled(false);
    EXPECT_NE(label->GetCursor({0, 0}), &finger);
    // The cursor table outlasts the test and the sequence is a local, so the entry must be cleared
    // before it goes out of scope.
    SetCursorFrame(kCursorFinger, nullptr);
}

} // namespace
