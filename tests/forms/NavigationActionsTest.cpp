/*
 * Runs the actions that change or read a named control, switch pages and load forms, and checks
 * their result, the control's value and the window's. An action is given no host: it finds the
 * current one itself, and a named action fails when there is none. The control actions are covered
 * by crossing a table of kinds, each with a function that makes the action and one that observes
 * its control, with a table of targets. The other tests follow one host through a series of page
 * and form changes.
 */
#include "forms/NavigationActions.h"

#include "forms/ButtonControl.h"
#include "forms/CheckBoxControl.h"
#include "forms/EditControl.h"
#include "forms/FormHostWindow.h"
#include "forms/StaticControl.h"
#include "windows/CheckBox.h"
#include "windows/EditBox.h"
#include "windows/StaticText.h"

#include "tests/forms/InteractiveFormSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using NavigationActions = InteractiveFormTest;

// Page A is shown; page B holds controls of the same kinds that are not shown.
std::vector<std::string> TwoPages()
{
    // The names on B are those on A with "Other" in front, which lets a test build one from the
    // other. "Btn" stands for a control of the wrong class, and the boxes start clear so that
    // setting them makes a difference.
    return {PageOf("A", {Control("CFormStaticControl", "Msg", {{"Text", "hello"}}),
                         Control("CFormEditControl", "Name", {{"Default Text", "Robin"}}),
                         Control("CFormCheckBoxControl", "Gift", {{"Default Label", "Gift"}, {"Default State", "0"}}),
                         Control("CFormButtonControl", "Btn", {{"Button Text", "OK"}})}),
            PageOf("B", {Control("CFormStaticControl", "OtherMsg", {{"Text", "hello"}}),
                         Control("CFormEditControl", "OtherName", {{"Default Text", "Robin"}}),
                         Control("CFormCheckBoxControl", "OtherGift", {{"Default Label", "Gift"}, {"Default State", "0"}})})};
}

// One action kind over a control of the kind it expects: how it is made for a control
// name, and what the control shows afterwards (its value, and its window's when shown).
struct CControlAction
{
    const char* m_pKind;
    // Returns a new action that the caller owns.
    std::function<CFormAction*(const char* name)> m_Make;
    // The named control must exist and be of the kind's class; the observers use it without a
    // check.
    std::function<std::string(CFormHostWindow& host, const char* name)> m_Observe;
    // "changed" here also tells the test to set that text before the action runs.
    std::string m_Before;
    std::string m_After;
    // What Execute returns once it has found its control. This is not always success: reading a
    // clear box gives false.
    bool m_ResultWhenDone;
};

// Gives the control's text and, when it has a window, "|" and the window's caption: "hello|hello"
// while shown, "hello" while not. Keeping both halves lets one comparison catch a control and a
// window that disagree.
std::string StaticText(CFormHostWindow& host, const char* name)
{
    auto* control = host.FindControlOfClass<CFormStaticControl>(name);
    std::string text = control->GetCurrentText().GetText();
    if (control->GetWindow())
        text += std::string("|") + control->GetWindow()->GetCaption();
    return text;
}

std::string EditText(CFormHostWindow& host, const char* name)
{
    auto* control = host.FindControlOfClass<CFormEditControl>(name);
    std::string text = control->GetText().GetText();
    if (control->GetWindow())
        text += std::string("|") + control->GetWindow()->GetCaption();
    return text;
}

std::string CheckState(CFormHostWindow& host, const char* name)
{
    auto* control = host.FindControlOfClass<CFormCheckBoxControl>(name);
    std::string text = std::to_string(control->GetState());
    if (control->GetWindow()) {
        text.append(1, '|');
        // Any checked value becomes "1", so that it compares with the state written before the
        // bar.
        text.append(control->GetWindow()->IsChecked() ? "1" : "0");
    }
    return text;
}

// The order matters: the test pairs these entries by index with its own list of control names, so
// a kind added or moved here must be added or moved there too.
std::vector<CControlAction> ControlActions()
{
    return {
        {"set text",
         [](const char* name) {
             auto* action = new CFormActionSetTextInFormStaticControl();
             action->m_ControlName = name;
             action->m_Text = "changed";
             return action;
         },
         StaticText, "hello", "changed", true},
        {"restore text",
         [](const char* name) {
             auto* action = new CFormActionRestoreDefaultTextInFormStaticControl();
             action->m_ControlName = name;
             return action;
         },
         // The test changes the text first (see below).
         StaticText, "changed", "hello", true},
        {"clear edit",
         [](const char* name) {
             auto* action = new CFormActionClearFormEditControl();
             action->m_ControlName = name;
             return action;
         },
         EditText, "Robin", "", true},
        {"set check",
         [](const char* name) {
             auto* action = new CFormActionSetFormCheckBoxControlState();
             action->m_ControlName = name;
             action->m_NewState = 1;
             return action;
         },
         CheckState, "0", "1", true},
        {"get check",
         [](const char* name) {
             auto* action = new CFormActionGetFormCheckBoxControlState();
             action->m_ControlName = name;
             return action;
         },
         // The box is clear: the action reports the state, false.
         CheckState, "0", "0", false},
    };
}

// Whom the action is given: a fixed name, or the kind's own control on the shown page
// ("") or on the page that is not shown ("Other").
struct CTarget
{
    const char* m_pWhat;
    const char* m_pName;
    // When set, m_pName is only a prefix for the kind's own control name; otherwise it is the
    // whole name given to the action.
    bool m_OwnControl;
    // Whether the action should reach a control. If not, the kind's control on page A must stay as
    // it was.
    bool m_Acts;
};

TEST_F(NavigationActions, ControlActionsActOnlyOnANamedControlOfTheirClass)
{
    const CTarget targets[] = {
        {"empty name", "", false, false},
        {"unknown name", "Nothing", false, false},
        {"a control of another class", "Btn", false, false},
        {"a shown control", "", true, true},
        {"a control whose page is not shown", "Other", true, true},
    };
    // One name for each entry of ControlActions(), in the same order.
    const char* const controlOf[] = {"Msg", "Msg", "Name", "Gift", "Gift"};
    const std::vector<CControlAction> actions = ControlActions();
    for (size_t a = 0; a < actions.size(); ++a) {
        const CControlAction& kind = actions[a];
        for (const CTarget& target : targets) {
            SCOPED_TRACE(std::string(kind.m_pKind) + " on " + target.m_pWhat);
            // Loaded afresh for every pair, so that no action sees a value left by the one before.
            Load(TwoPages());
            // Also true for the targets that must do nothing: there the kind's control on page A
            // is watched to prove it untouched.
            const bool shown = !target.m_OwnControl || target.m_pName[0] == 0;
            const std::string observed = (shown ? "" : "Other") + std::string(controlOf[a]);
            // For "set text" on "Other" both names are "OtherMsg". On "unknown name" the action is
            // given "Nothing" while "Msg" is observed and must still read "hello|hello".
            const std::string name = target.m_OwnControl ? observed : target.m_pName;
            if (kind.m_Before == "changed")
                m_pHost->FindControlOfClass<CFormStaticControl>(observed.c_str())->SetText("changed");
            EXPECT_EQ(kind.m_Observe(*m_pHost, observed.c_str()), shown ? kind.m_Before + "|" + kind.m_Before : kind.m_Before);
            std::unique_ptr<CFormAction> action(kind.m_Make(name.c_str()));
            // A target that is not found gives false for every kind. "get check" gives false even
            // when it finds its box, because the box is clear; the next test covers a checked one.
            EXPECT_EQ(action->Execute(), target.m_Acts && kind.m_ResultWhenDone);
            const std::string value = target.m_Acts ? kind.m_After : kind.m_Before;
            EXPECT_EQ(kind.m_Observe(*m_pHost, observed.c_str()), shown ? value + "|" + value : value);
            if (!shown) {
                // The value waits for its page.
                m_pHost->SwitchPage("B");
                EXPECT_EQ(kind.m_Observe(*m_pHost, observed.c_str()), value + "|" + value);
            }
        }
    }
}

TEST_F(NavigationActions, TheCheckBoxStateIsTheConditionOfAnIf)
{
    Load(TwoPages());
    CFormActionGetFormCheckBoxControlState get;
    // Written in lower case on purpose of the check: the control is named "Gift" and is still
    // found. The later true proves that the first false came from the state and not from a missing
    // control.
    get.m_ControlName = "gift";
    EXPECT_FALSE(get.Execute());
    m_pHost->FindControlOfClass<CFormCheckBoxControl>("Gift")->SetState(1);
    EXPECT_TRUE(get.Execute());
}

TEST_F(NavigationActions, SwitchBackAndLoadMoveBetweenPagesAndForms)
{
    // The enter action is made to report failure, so that the switches below can show that its
    // result does not become theirs.
    const std::string pageA = Block("Field", "CFormFrameControl",
                                    {{"Control Name", "A"}, {"Full Screen", "1"}, LogAction("Enter Action", "enter A", false)});
    const std::string pageB = Block("Field", "CFormFrameControl", {{"Control Name", "B"}, {"Full Screen", "1"}});
    Load({pageA, pageB});
    // Loading has already entered A once; that entry is thrown away so that the log below holds
    // only what the switches cause.
    TakeFormLog();
    auto name = [this] {
        CFormControl* page = m_pHost->GetCurrentPage();
        return std::string(page ? page->GetControlName().GetText() : "-");
    };

    CFormActionSwitchPage toNothing;
    // An empty name fails, whereas an unknown one, further down, succeeds by going to the first
    // page.
    EXPECT_FALSE(toNothing.Execute());
    CFormActionSwitchPage toB;
    toB.m_PageToSwitchTo = "b";
    EXPECT_TRUE(toB.Execute());
    EXPECT_EQ(name(), "B");
    // No such page: the first page, and the action still succeeds.
    CFormActionSwitchPage toUnknown;
    toUnknown.m_PageToSwitchTo = "Elsewhere";
    EXPECT_TRUE(toUnknown.Execute());
    EXPECT_EQ(name(), "A");
    // The current page again: its failing enter action runs and is not passed on.
    CFormActionSwitchPage toA;
    toA.m_PageToSwitchTo = "A";
    EXPECT_TRUE(toA.Execute());
    EXPECT_EQ(TakeFormLog(), (std::vector<std::string>{"enter A", "enter A"}));

    CFormActionBackToPreviousPage back;
    EXPECT_TRUE(back.Execute());
    // The pages ran A, B, A, A. Going back reaches B, so switching to the page already shown did
    // not replace the remembered one.
    EXPECT_EQ(name(), "B");

    PutLooseForm("Second", FormOf({PageOf("S1", {}), PageOf("S2", {})}));
    PutLooseForm("Broken", "This is no form\r\n");
    CFormActionLoadNewForm loadNothing;
    EXPECT_FALSE(loadNothing.Execute());
    CFormActionLoadNewForm loadBroken;
    loadBroken.m_FormToLoad = "Broken";
    EXPECT_FALSE(loadBroken.Execute());
    // A form that does not read leaves the shown page shown.
    EXPECT_EQ(name(), "B");
    CFormActionLoadNewForm loadSecond;
    loadSecond.m_FormToLoad = "Second";
    EXPECT_TRUE(loadSecond.Execute());
    // The action names no page, so the new form opens at its first.
    EXPECT_EQ(name(), "S1");
    // No previous page and no modal page: nothing happens.
    EXPECT_TRUE(back.Execute());
    EXPECT_EQ(name(), "S1");
}

// The clicked button's own form goes: its window, its action and the form are let go
// only after the click has returned.
TEST_F(NavigationActions, AButtonThatLoadsAnotherFormAndOneThatSwitchesAway)
{
    // The second form has to be stored before the click, because the button's action looks it up
    // by name while the click is handled.
    PutLooseForm("Second", FormOf({PageOf("S1", {Control("CFormButtonControl", "Away",
                                                          {{"Control Position", "300,300"}, {"Button Text", "Away"},
                                                           Nested("Action", "CFormActionSwitchPage", {{"Page To Switch To", "S2"}})})}),
                                   PageOf("S2", {})}));
    Load({PageOf("A", {Control("CFormButtonControl", "Load",
                               {{"Control Position", "200,200"}, {"Button Text", "Load"},
                                Nested("Action", "CFormActionLoadNewForm", {{"Form To Load", "Second"}})})})});
    // The button is looked up inside the call and no pointer is kept, since its form is replaced
    // by the click.
    Click(Find<CFormButtonControl>("Load")->GetWindow());
    ASSERT_NE(m_pHost->GetCurrentPage(), nullptr);
    EXPECT_STREQ(m_pHost->GetCurrentPage()->GetControlName().GetText(), "S1");
    Click(Find<CFormButtonControl>("Away")->GetWindow());
    EXPECT_STREQ(m_pHost->GetCurrentPage()->GetControlName().GetText(), "S2");
    // Nothing is compared after these frames; they run the screen on once the clicked button's
    // page has gone.
    Input().Tick();
    Input().Tick();
}

TEST_F(NavigationActions, WithoutAFormHostEveryNamedActionFails)
{
    // Takes the host away while the test is still running, so the actions below have nothing to
    // find.
    TearDown();
    CFormActionSwitchPage toB;
    toB.m_PageToSwitchTo = "B";
    EXPECT_FALSE(toB.Execute());
    CFormActionClearFormEditControl clear;
    clear.m_ControlName = "Name";
    EXPECT_FALSE(clear.Execute());
    CFormActionBackToPreviousPage back;
    // Going back needs no name and counts having nothing to do as success, even without a host.
    EXPECT_TRUE(back.Execute());
    // The framework calls TearDown again after the body, so the fixture is set up once more to
    // match. The checks above are EXPECTs, which let the test run on to this line when one fails.
    SetUp();
}

} // namespace
