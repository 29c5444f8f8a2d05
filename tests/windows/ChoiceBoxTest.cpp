/*
 * Checks a choice box, which pairs a one-row line with a button and opens a separate list as a
 * child of the screen. Scripted keys and presses go to the active box; the tests then compare the
 * selected key, the notices logged by the panel and the screen's children. A choice in the open
 * list shows in the line at once but stays provisional until it is accepted. Several tests delete
 * the box or the screen with the list still open, as the list hangs from the screen and not from
 * the box.
 */
#include "windows/ChoiceBox.h"

#include "objects/lists/NamedStringList.h"
#include "tests/support/ScriptedInput.h"
#include "windows/Button.h"
#include "windows/ScrollBar.h"
#include "windows/SkinTheme.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Keys equal the row numbers, so a test can read a selected key as a row. The caller owns the
// list; a box gets a plain pointer to it.
std::unique_ptr<CNamedStringList> Items(int32_t count)
{
    auto list = std::make_unique<CNamedStringList>();
    for (int32_t i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "item %02d", i);
        list->Add(name, i);
    }
    return list;
}

// Choice boxes in a panel that logs its notices, on a 640 x 480 screen with a probe Q
// in the top right corner.
class ChoiceBox : public CScriptedInputTest
{
protected:
    void SetUp() override
    {
        m_pOther = Add("Q", {560, 0, 640, 40});
        m_pPanel = Add("P", {0, 0, 640, 480});
        m_pPanel->m_LogNotify = true;
    }

    template <typename T = CJChoiceBox>
    T* Make(CNamedStringList& list, int32_t y = 40)
    {
        auto* box = new T(m_pPanel, &list, 40, nullptr);
        m_pPanel->AddChild(box, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        // Sets the place alone, so the box keeps the size it worked out for itself.
        box->SetPosition(30, y);
        // The panel is made active on the screen and then the box in the panel, so typed keys
        // reach the box without a click first.
        m_Input.Screen().ActivateChild(m_pPanel);
        m_pPanel->ActivateChild(box);
        return box;
    }

    CProbeWindow* m_pOther = nullptr;
    CProbeWindow* m_pPanel = nullptr;
};

TEST_F(ChoiceBox, ALineAndAButtonSideBySide)
{
    auto list = Items(5);
    CJChoiceBox* box = Make(*list);
    CJListBox* line = box->GetInlineList();
    CJButton* button = box->GetDropButton();
    ASSERT_NE(line, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(line->IsSingleLine());
    EXPECT_EQ(line->GetVisibleRows(), 1u);
    EXPECT_EQ(button->GetCaptionString(), CStr(u"\u25BC", 1));
    EXPECT_EQ(button->GetRect().left, line->GetRect().right - 1) << "overlapping by one pixel";
    // The box is the one tab stop of the three, so Tab treats line and button as a single control.
    EXPECT_TRUE(box->IsTabStop());
    EXPECT_FALSE(line->IsTabStop());
    EXPECT_FALSE(button->IsTabStop());
    EXPECT_EQ(box->GetListWidth(), 80);
    // A wider box widens its line up to the button, which keeps to the right edge.
    box->SetSize(200, 30);
    // Both rectangles are relative to the box, so the button ends at 200. The extra 1 in the
    // line's width is the shared pixel: a button 20 wide would start at 180 and the line would be
    // 181 wide.
    EXPECT_EQ(button->GetRect().right, 200);
    EXPECT_EQ(line->GetWidth(), 200 - button->GetWidth() + 1);
}

TEST_F(ChoiceBox, ArrowsInTheOpenListShowInTheLineAndEscapeRestores)
{
    auto list = Items(5);
    CJChoiceBox* box = Make(*list);
    box->SelectItem(1, true);
    // This one key both opens the list and moves the selection, from 1 to 2. Two more presses
    // reach 4, and Escape goes back to 1, the key selected before the opening.
    const Calls opened = Run({{{Type(kKeyDown)}}});
    ASSERT_TRUE(box->IsOpen());
    CJDropDownList* dropDown = box->GetDropDownList();
    EXPECT_TRUE(dropDown->IsModal());
    EXPECT_EQ(dropDown->GetParent(), &m_Input.Screen());
    EXPECT_TRUE(dropDown->IsFocused());
    EXPECT_EQ(dropDown->GetSelectedKey(), 2);
    EXPECT_EQ(box->GetSelectedKey(), 2) << "the line follows the open list at once";
    // Notice 1 reports a moved selection; notice 0, seen in the tests below, follows when a choice
    // is accepted.
    EXPECT_EQ(Notices(opened), (Calls{"P.notify ~CJListBox 1"}));
    Run({{{Type(kKeyDown)}}, {{Type(kKeyDown)}}});
    EXPECT_EQ(box->GetSelectedKey(), 4);
    Run({{{Type(kKeyEscape)}}});
    EXPECT_FALSE(box->IsOpen());
    EXPECT_EQ(box->GetSelectedKey(), 1);
}

TEST_F(ChoiceBox, EnterAndF4AcceptAndNotify)
{
    auto list = Items(5);
    CJChoiceBox* box = Make(*list);
    box->SelectItem(0, true);
    // The second pass starts from the row accepted in the first, so the expected keys are 1 and
    // then 2. F4 opens the list in both passes and in the second also accepts.
    for (int32_t key : {int32_t(kKeyEnter), int32_t(kKeyF4)}) {
        SCOPED_TRACE(key);
        Run({{{Type(kKeyF4)}}});
        ASSERT_TRUE(box->IsOpen());
        const int32_t chosen = box->GetSelectedKey() + 1;
        const Calls calls = Run({{{Type(kKeyDown)}}, {{Type(key)}}});
        EXPECT_FALSE(box->IsOpen());
        EXPECT_EQ(box->GetSelectedKey(), chosen);
        EXPECT_EQ(Notices(calls), (Calls{"P.notify ~CJListBox 1", "P.notify ~CJListBox 0"}));
    }
}

TEST_F(ChoiceBox, TheListOpensBelowOrAboveNearTheBottom)
{
    auto list = Items(5);
    CJChoiceBox* high = Make(*list, 40);
    high->OpenDropDown();
    ASSERT_TRUE(high->IsOpen());
    EXPECT_EQ(high->GetDropDownList()->GetScreenRect().top, high->GetScreenRect().bottom);
    EXPECT_EQ(high->GetDropDownList()->GetScreenRect().left, high->GetScreenRect().left);
    high->CloseDropDown(true);

    // At y = 450 on a screen 480 high at most 30 pixels are left below, too few for five rows, so
    // the list has to end where the box begins.
    CJChoiceBox* low = Make(*list, 450);
    low->OpenDropDown();
    ASSERT_TRUE(low->IsOpen());
    const CIntRect& dropDown = low->GetDropDownList()->GetScreenRect();
    EXPECT_EQ(dropDown.bottom, low->GetScreenRect().top);
}

TEST_F(ChoiceBox, LongListsShowTwentyRowsAndABar)
{
    struct CCase
    {
        int32_t m_Items;
        uint32_t m_Rows;
        bool m_Bar;
    };
    for (const CCase& c : {CCase{25, 20, true}, CCase{5, 5, false}}) {
        auto list = Items(c.m_Items);
        CJChoiceBox* box = Make(*list);
        // The last item cannot be brought to the middle, so the scroll stops at its maximum. With
        // five items nothing scrolls and the same comparison still holds.
        box->SelectItem(c.m_Items - 1, true);
        box->OpenDropDown();
        CJDropDownList* dropDown = box->GetDropDownList();
        ASSERT_NE(dropDown, nullptr);
        EXPECT_EQ(dropDown->GetVisibleRows(), c.m_Rows);
        EXPECT_EQ(dropDown->GetScrollBar() != nullptr, c.m_Bar);
        EXPECT_EQ(dropDown->GetSelectedKey(), c.m_Items - 1);
        EXPECT_EQ(dropDown->GetScroll(), dropDown->GetMaximumScroll()) << "the selection is centred as far as it goes";
        // Deleted while its list is open; the list must leave the screen too, and the next case
        // starts from a clean screen.
        delete box;
        EXPECT_EQ(ChildCaptions(m_Input.Screen()), "PQ") << "the open list goes with its box";
    }
}

TEST_F(ChoiceBox, APressOutsideClosesWithoutAcceptingAndGoesNoFurther)
{
    auto list = Items(5);
    CJChoiceBox* box = Make(*list);
    box->SelectItem(3, true);
    // The arrow moves the provisional choice from 3 to 2, so the restored 3 afterwards shows that
    // the press outside cancelled it.
    Run({{{Type(kKeyF4)}}, {{Type(kKeyUp)}}});
    EXPECT_EQ(box->GetSelectedKey(), 2);
    // The point (600, 20) lies in Q's rectangle, outside the box and its list.
    const Calls calls = Run({{{MoveTo(600, 20), Press(0)}}, {{Release(0)}}});
    EXPECT_FALSE(box->IsOpen());
    EXPECT_EQ(box->GetSelectedKey(), 3);
    // The press is not passed on (the release afterwards goes where it lands).
    for (const std::string& call : calls)
        EXPECT_NE(call.rfind("Q.down", 0), 0u) << ::testing::PrintToString(calls);
}

TEST_F(ChoiceBox, AClickOnARowChoosesIt)
{
    auto list = Items(5);
    CJChoiceBox* box = Make(*list);
    box->SelectItem(0, true);
    box->OpenDropDown();
    // A reference into the open list, which the click closes, so it is used for the press position
    // and not after the run.
    const CIntRect& screen = box->GetDropDownList()->GetScreenRect();
    // Skips a margin of 2 and three rows of 14, then goes 2 pixels into the next row: 2 + 42 + 2 =
    // 46 below the top, which is row 3 counted from 0.
    const Calls calls = Run({{{MoveTo(screen.left + 10, screen.top + 2 + 14 * 3 + 2), Press(0)}}, {{Release(0)}}});
    EXPECT_FALSE(box->IsOpen());
    EXPECT_EQ(box->GetSelectedKey(), 3);
    EXPECT_EQ(Notices(calls), (Calls{"P.notify ~CJListBox 1", "P.notify ~CJListBox 0"}));
}

TEST_F(ChoiceBox, OnlyTheVariantOpensOnAPressOnTheLine)
{
    auto list = Items(5);
    CJChoiceBox* plain = Make(*list, 40);
    CJChoiceBoxVariant* variant = Make<CJChoiceBoxVariant>(*list, 200);
    EXPECT_FALSE(plain->GetClickOpens());
    EXPECT_TRUE(variant->GetClickOpens());
    EXPECT_FALSE(variant->GetInlineList()->IsSingleLine());
    // The casts give both entries one type, so the loop can treat them alike and tell the variant
    // by its address.
    for (CJChoiceBox* box : {static_cast<CJChoiceBox*>(plain), static_cast<CJChoiceBox*>(variant)}) {
        const CIntRect& line = box->GetInlineList()->GetScreenRect();
        Run({{{MoveTo(line.left + 5, line.top + 5), Press(0)}}, {{Release(0)}}});
        EXPECT_EQ(box->IsOpen(), box == variant);
        // Closes what the press on the line may have opened, so that the button's press below
        // starts from a closed list in both cases.
        box->CloseDropDown(false);
        // The button opens both.
        const CIntRect& button = box->GetDropButton()->GetScreenRect();
        Run({{{MoveTo(button.left + 3, button.top + 3), Press(0)}}, {{Release(0)}}});
        EXPECT_TRUE(box->IsOpen());
        box->CloseDropDown(false);
    }
}

TEST_F(ChoiceBox, ARootDeletedWhileTheListIsOpenDeletesItOnce)
{
    auto list = Items(5);
    CJChoiceBox* box = Make(*list);
    box->OpenDropDown();
    ASSERT_TRUE(box->IsOpen());
    // The root frees the open list as its child and the box as its descendant; under
    // the sanitizer a second delete of the list would be reported here.
    m_Input.DestroyScreen();
}

TEST_F(ChoiceBox, TheOpenListClosesWithItsBox)
{
    auto list = Items(5);
    CJChoiceBox* box = Make(*list);
    box->OpenDropDown();
    delete box;
    EXPECT_EQ(ChildCaptions(m_Input.Screen()), "PQ");
    // Drawing after the deletion makes the screen go through its children once more, where a
    // leftover pointer to the list would be used.
    m_Input.Draw();
}

// The open list wears the box's theme and font, not the toolkit's default ones: its
// rows look like the line they are chosen into.
TEST_F(ChoiceBox, TheListTakesTheBoxsThemeAndFont)
{
    static CJWindowClassicTheme theme; // outlives the windows that point at it
    m_pPanel->SetTheme(&theme);
    auto list = Items(3);
    CJChoiceBox* box = Make(*list);
    ASSERT_EQ(box->GetTheme(), &theme);
    box->OpenDropDown();
    CJDropDownList* open = box->GetDropDownList();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->GetTheme(), &theme);
    // The inline list is the reference here: the open list must share its font object, not merely
    // one that looks the same.
    EXPECT_EQ(open->GetFont(), box->GetInlineList()->GetFont());
    box->CloseDropDown(true);
}

TEST(ChoiceBoxSmallFont, AnAscentBelowFiveMakesABoxWithoutDividingByZero)
{
    // Builds its own screen because it needs a font with an ascent of 4. The width argument of 40
    // gives a list width of 80 in the fixture but 0 here, and opening and drawing must still work
    // with that.
    CScriptedInput input(640, 480, 4);
    auto list = Items(3);
    auto* box = new CJChoiceBox(&input.Screen(), list.get(), 40, nullptr);
    input.Screen().AddChild(box, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
    EXPECT_EQ(box->GetListWidth(), 0);
    box->OpenDropDown();
    EXPECT_TRUE(box->IsOpen());
    input.Draw();
    box->CloseDropDown(true);
}

} // namespace
