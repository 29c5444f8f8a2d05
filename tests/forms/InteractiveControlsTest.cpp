/*
 * Drives the edit, check box, choice box, button and progress bar controls through a form host on
 * a scripted screen. Each test writes its form as text, loads it, finds the controls by name and
 * compares the value a control holds with what its window shows. A control outlives its window:
 * switching away drops the window and coming back makes one from the control's value. So the tests
 * keep control pointers across a page switch, but ask for GetWindow() again each time.
 */
#include "forms/ButtonControl.h"
#include "forms/CheckBoxControl.h"
#include "forms/ChoiceBoxControl.h"
#include "forms/EditControl.h"
#include "forms/ImageButtonControl.h"
#include "forms/ProgressBarControl.h"
#include "windows/Button.h"
#include "windows/CheckBox.h"
#include "windows/ChoiceBox.h"
#include "windows/EditBox.h"
#include "windows/ProgressBar.h"

#include "tests/forms/InteractiveFormSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using InteractiveControls = InteractiveFormTest;

// The order page of these tests and an empty second page.
std::vector<std::string> OrderPages()
{
    // The doubled backslash puts a backslash and a t into the form text, not a tab. The "<" entry
    // goes in unchanged, so it carries its own braces and line ends, and its Array Count of 3
    // agrees with the three items below it.
    return {PageOf("A",
                   {Control("CFormEditControl", "Name", {{"Control Position", "100,100"}, {"Default Text", "Robin\\tX"}}),
                    Control("CFormCheckBoxControl", "Gift", {{"Control Position", "100,150"}, {"Default Label", "Gift"}}),
                    Control("CFormChoiceBoxControl", "Card",
                            {{"Control Position", "100,200"},
                             {"<", "Choice List=Array\r\n{\r\nArray Count=3\r\n"
                                   "Array Item=CFormChoiceBoxSelection\r\n{\r\nSelection=Choose a card\r\n}\r\n"
                                   "Array Item=CFormChoiceBoxSelection\r\n{\r\nSelection=Visa\r\n}\r\n"
                                   "Array Item=CFormChoiceBoxSelection\r\n{\r\nSelection=<%Card%>\r\n}\r\n}\r\n"},
                             {"Default Selection", "0"}}),
                    Control("CFormProgressBarControl", "Bar", {{"Control Position", "100,250"}, {"Width", "200"}, {"Height", "20"}})}),
            PageOf("B", {})};
}

// Every value the user or an action changes is kept by its control while the page is
// not shown and comes back with the page.
TEST_F(InteractiveControls, ValuesSurviveAPageRoundTrip)
{
    // The host has the token before the form is loaded; the third choice is then expected to carry
    // its value in place of <%Card%>.
    m_pHost->AddToken("<%Card%>", "Harbour Card");
    Load(OrderPages());
    auto* name = Find<CFormEditControl>("Name");
    auto* gift = Find<CFormCheckBoxControl>("Gift");
    auto* card = Find<CFormChoiceBoxControl>("Card");
    auto* bar = Find<CFormProgressBarControl>("Bar");
    ASSERT_TRUE(name && gift && card && bar);
    std::string entries;
    for (uint32_t i = 0; i < card->GetListModel().GetCount(); ++i)
        entries += std::string(card->GetListModel().GetItemName(int32_t(i))) + "=" +
                   std::to_string(card->GetListModel().GetValue(int32_t(i))) + ";";
    // The form text gives the choices no values, so each is expected to get its position in the
    // list: 0, 1, 2.
    EXPECT_EQ(entries, "Choose a card=0;Visa=1;Harbour Card=2;");
    ASSERT_NE(card->GetWindow(), nullptr);
    EXPECT_EQ(card->GetWindow()->GetSelectedKey(), 0);

    // The authored escape is decoded once; the typed backslash and n stay as typed.
    EXPECT_STREQ(name->GetText().GetText(), "Robin\tX");
    Click(name->GetWindow());
    // Wherever the click leaves the caret, End puts it behind the last character, so the typed
    // text is appended and not inserted into "Robin".
    Input().Run({{{Type(14)}}}); // End
    TypeText(" Jo\\n");
    // The form sets no state, and such a box starts checked, so one click brings it to 0.
    Click(gift->GetWindow());
    // Key 2 is the expanded token entry, and it differs from the default of 0, so a choice that
    // fell back to its default would be noticed.
    card->GetWindow()->SelectItem(2, false);
    bar->Tick();
    bar->Tick();

    m_pHost->SwitchPage("B");
    Input().Tick();
    EXPECT_EQ(name->GetWindow(), nullptr);
    // All values are compared as text, so that one loop can check controls of different kinds;
    // m_pWhat tells which one failed.
    struct CValue
    {
        const char* m_pWhat;
        std::string m_Value;
        std::string m_Expected;
    };
    const std::vector<CValue> away = {
        {"edit text", name->GetText().GetText(), "Robin\tX Jo\\n"},
        {"check state", std::to_string(gift->GetState()), "0"},
        {"choice", std::to_string(card->GetSelection()), "2"},
        {"progress", std::to_string(bar->GetCount()), "2"},
    };
    for (const CValue& value : away)
        EXPECT_EQ(value.m_Value, value.m_Expected) << value.m_pWhat << " while the page is not shown";

    // Set while not shown: nothing is drawn, the value waits for the page.
    bar->Tick();
    m_pHost->SwitchPage("A");
    Input().Tick();
    ASSERT_TRUE(name->GetWindow() && gift->GetWindow() && card->GetWindow() && bar->GetWindow());
    // Read from the windows this time, not from the controls. The bar is at 3: two ticks while it
    // was shown and one while it was away.
    const std::vector<CValue> back = {
        {"edit box", name->GetWindow()->GetCaption(), "Robin\tX Jo\\n"},
        {"check box", std::to_string(gift->GetWindow()->IsChecked()), "0"},
        {"choice box", std::to_string(card->GetWindow()->GetSelectedKey()), "2"},
        {"progress bar", std::to_string(bar->GetWindow()->GetValueInt()), "3"},
    };
    for (const CValue& value : back)
        EXPECT_EQ(value.m_Value, value.m_Expected) << value.m_pWhat << " shown again";
}

// One row of the label table: the label for the clear state, the state the form starts in and the
// caption expected.
struct CLabelCase
{
    // Empty: the default label is expected in both states.
    const char* m_pUnChecked;
    uint8_t m_State;
    const char* m_pShown;
};

TEST_F(InteractiveControls, TheCheckBoxShowsTheLabelOfItsState)
{
    const CLabelCase cases[] = {
        {"Not a gift", 1, "A gift\tfor you"},
        {"Not a gift", 0, "Not a gift"},
        {"", 0, "A gift\tfor you"},
        {"", 1, "A gift\tfor you"},
    };
    for (const CLabelCase& c : cases) {
        SCOPED_TRACE(std::string(c.m_pUnChecked) + " " + std::to_string(c.m_State));
        // The default label is written with a backslash and a t, and the caption is expected with
        // a real tab, so the escape is decoded for labels as well.
        Load({PageOf("A", {Control("CFormCheckBoxControl", "Gift",
                                   {{"Default Label", "A gift\\tfor you"}, {"UnChecked Label", c.m_pUnChecked},
                                    {"Default State", std::to_string(c.m_State)}})})});
        auto* gift = Find<CFormCheckBoxControl>("Gift");
        ASSERT_NE(gift, nullptr);
        ASSERT_NE(gift->GetWindow(), nullptr);
        EXPECT_STREQ(gift->GetWindow()->GetCaption(), c.m_pShown);
        EXPECT_EQ(gift->GetWindow()->IsChecked(), c.m_State);
    }
}

TEST_F(InteractiveControls, ClickingTheCheckBoxTogglesItsStateAndLabel)
{
    Load({PageOf("A", {Control("CFormCheckBoxControl", "Gift",
                               {{"Control Position", "50,50"}, {"Default Label", "Gift"}, {"UnChecked Label", "No gift"}})})});
    auto* gift = Find<CFormCheckBoxControl>("Gift");
    ASSERT_NE(gift, nullptr);
    // Without a "Default State" the box starts checked.
    EXPECT_EQ(gift->GetState(), 1);
    Click(gift->GetWindow());
    EXPECT_EQ(gift->GetState(), 0);
    EXPECT_STREQ(gift->GetWindow()->GetCaption(), "No gift");
    // Set from code, not by a click, and with no tick before the checks: the window has to follow
    // within the call.
    gift->SetState(1);
    EXPECT_EQ(gift->GetWindow()->IsChecked(), 1);
    EXPECT_STREQ(gift->GetWindow()->GetCaption(), "Gift");
}

// One row of the width table: the authored width, the scale of the host and the width expected in
// pixels.
struct CWidthCase
{
    const char* m_pWidth;
    float m_Scale;
    int32_t m_Expected; // 0: the caption's own width
};

TEST_F(InteractiveControls, AButtonIsAtLeastAsWideAsItsScaledWidth)
{
    Load({PageOf("A", {Control("CFormButtonControl", "Plain", {{"Button Text", "Buy the full game"}})})});
    auto* plain = Find<CFormButtonControl>("Plain");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(plain->GetWindow(), nullptr);
    // This button has no "Width", so its window is as wide as the caption needs at scale 1. The
    // number is copied out because Restart below replaces the host that owns the button.
    const int32_t captionWidth = plain->GetWindow()->GetWidth();
    // Keeps the row with width 10 meaningful: it must lie below the caption's width, or it would
    // not show that the caption wins.
    ASSERT_GT(captionWidth, 20);
    const CWidthCase cases[] = {
        {"0", 1.0f, captionWidth},
        {"10", 1.0f, captionWidth},
        {"400", 1.0f, 400},
        {"400", 0.5f, 200},
    };
    for (const CWidthCase& c : cases) {
        SCOPED_TRACE(std::string(c.m_pWidth) + " at " + std::to_string(c.m_Scale));
        // The scale is given to the host when it is made, so each row needs a new one. With 400 at
        // 0.5 the button comes to 200.
        Restart(c.m_Scale);
        Load({PageOf("A", {Control("CFormButtonControl", "Buy", {{"Button Text", "Buy the full game"}, {"Width", c.m_pWidth}})})});
        auto* buy = Find<CFormButtonControl>("Buy");
        ASSERT_NE(buy, nullptr);
        ASSERT_NE(buy->GetWindow(), nullptr);
        EXPECT_EQ(buy->GetWindow()->GetWidth(), c.m_Expected);
    }
}

TEST_F(InteractiveControls, SetActionLastsAsLongAsTheButtonsWindow)
{
    Load({PageOf("A", {Control("CFormButtonControl", "Buy",
                               {{"Control Position", "200,200"}, {"Button Text", "Buy"}, LogAction("Action", "authored"),
                                LogAction("Hover Action", "hover"), LogAction("Hover Off Action", "hover off")})}),
          PageOf("B", {})});
    auto* buy = Find<CFormButtonControl>("Buy");
    ASSERT_NE(buy, nullptr);
    Click(buy->GetWindow());
    CTestLogFormAction other;
    other.m_LogText = "other";
    // Null does not clear the action: the authored one stays current.
    buy->SetAction(nullptr);
    EXPECT_EQ(buy->GetCurrentAction(), buy->m_pAction.Get());
    // The button is given the address of a local, so it must not run this action after the test
    // ends. The page switch below puts the authored one back.
    buy->SetAction(&other);
    Click(buy->GetWindow());
    Input().Run({{{MoveTo(900, 700)}}});
    // The first click brings the pointer onto the button, which logs "hover" before "authored".
    // The pointer is still there for the second click, so only "other" follows, and moving to the
    // far corner gives "hover off".
    EXPECT_EQ(TakeFormLog(), (std::vector<std::string>{"hover", "authored", "other", "hover off"}));

    m_pHost->SwitchPage("B");
    m_pHost->SwitchPage("A");
    Input().Tick();
    EXPECT_EQ(buy->GetCurrentAction(), buy->m_pAction.Get());
    Click(buy->GetWindow());
    // The pointer had left the button, so this click logs "hover" again. The earlier entries are
    // absent because TakeFormLog empties the log.
    EXPECT_EQ(TakeFormLog(), (std::vector<std::string>{"hover", "authored"}));
}

TEST_F(InteractiveControls, ClearingAShownEditBoxEmptiesItAtOnce)
{
    // This test adds no token called <%Name%>, so the text keeps it as written, while the escape
    // behind it becomes a line end.
    Load({PageOf("A", {Control("CFormEditControl", "Name",
                               {{"Default Text", "<%Name%> \\n"}, {"Control Width", "120"}, {"Is Editable", "0"}})})});
    auto* name = Find<CFormEditControl>("Name");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(name->GetWindow(), nullptr);
    EXPECT_EQ(name->GetWindow()->GetWidth(), 120);
    EXPECT_FALSE(name->GetWindow()->IsEditable());
    EXPECT_STREQ(name->GetWindow()->GetCaption(), "<%Name%> \n");
    // "Is Editable" of 0 does not stop SetText, and no tick comes before the checks, so the window
    // must be emptied within the call.
    name->SetText(CStr());
    EXPECT_STREQ(name->GetWindow()->GetCaption(), "");
    EXPECT_STREQ(name->GetText().GetText(), "");
}

TEST_F(InteractiveControls, AProgressBarTakesItsScaledSizeAndCountsTicks)
{
    Restart(0.5f);
    Load({PageOf("A", {Control("CFormProgressBarControl", "Bar", {{"Width", "300"}, {"Height", "41"}})})});
    auto* bar = Find<CFormProgressBarControl>("Bar");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetWindow(), nullptr);
    EXPECT_EQ(bar->GetWindow()->GetWidth(), 150);
    // 41 at 0.5 is 20.5, and the fraction is dropped.
    EXPECT_EQ(bar->GetWindow()->GetHeight(), 20);
    // The form names no maximum, so this is the default. Each tick adds one, so five ticks stand
    // at 5 of 100.
    EXPECT_EQ(bar->GetWindow()->GetMaximum(), 100.0f);
    for (int i = 0; i < 5; ++i)
        bar->Tick();
    EXPECT_EQ(bar->GetWindow()->GetValueInt(), 5);
    bar->Reset();
    EXPECT_EQ(bar->GetWindow()->GetValueInt(), 0);
}

} // namespace
