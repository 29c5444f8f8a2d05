/*
 * Checks the form actions that run other actions, a list and an if/then/else, together with the
 * callback that executes an action. Logging actions with a preset result stand in for real work,
 * so a test can compare both the returned value and the order in which the actions ran. The log is
 * shared by all of them, which is why the table-driven tests clear it before each Execute. The
 * last test loads such a tree of actions from a text file and runs it.
 */
#include "forms/ControlFlowActions.h"

#include "forms/FormAction.h"
#include "objects/propertyfiles/PropertyText.h"
#include "runtime/messages/Callback.h"

#include "tests/forms/FormTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The action is created with new and has to be handed on: to a CFormActionPtr, to a member's
// Reset, or to a test that deletes it itself.
CTestLogFormAction* LogAction(const char* text, bool result)
{
    auto* action = new CTestLogFormAction();
    action->m_LogText = text;
    action->m_Result = result;
    return action;
}

// An action for an optional outcome: none when the outcome is absent.
CFormAction* Outcome(const char* text, std::optional<bool> result)
{
    // This asks whether an outcome is present, not whether it is true: an outcome of false still
    // makes an action, one that fails.
    return result ? LogAction(text, *result) : nullptr;
}

struct CMultipleCase
{
    std::vector<std::optional<bool>> m_Results; // an absent entry is a null action
    bool m_ExitOnFailure;
    bool m_Expected;
    std::vector<std::string> m_Ran;
};

TEST(MultipleActionsFormAction, ResultIsTheOrOfItsActionsWithAnOptionalEarlyExit)
{
    // With the exit flag, a failure ends the list and makes the result false even after a success:
    // true, false, true runs 0 and 1 and returns false. A null action is skipped and does not
    // count as a failure. A list that runs nothing returns false.
    const CMultipleCase cases[] = {
        {{}, false, false, {}},
        {{std::nullopt, std::nullopt}, false, false, {}},
        {{false, true, false}, false, true, {"0", "1", "2"}},
        {{false, true, false}, true, false, {"0"}},
        {{true, false, true}, true, false, {"0", "1"}},
        {{true, std::nullopt, true}, true, true, {"0", "2"}},
        {{false, false}, false, false, {"0", "1"}},
    };
    for (const CMultipleCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.m_Ran));
        CMultipleActionsFormAction list;
        list.m_ExitOnFailure = c.m_ExitOnFailure;
        // Each action logs its index, so a null entry shows up as a gap, such as 0 and 2.
        for (size_t i = 0; i < c.m_Results.size(); ++i)
            list.m_pActions.Add(CFormActionPtr(Outcome(std::to_string(i).c_str(), c.m_Results[i])));
        FormLog().clear();
        EXPECT_EQ(list.Execute(), c.m_Expected);
        EXPECT_EQ(TakeFormLog(), c.m_Ran);
    }
}

struct CIfCase
{
    std::optional<bool> m_If;
    std::optional<bool> m_Then;
    std::optional<bool> m_Else;
    bool m_FailWhenIfFails;
    bool m_Expected;
    std::vector<std::string> m_Ran;
};

TEST(IfFormAction, BranchesOnTheConditionAndTheFlagOnlyChangesTheFailureBranch)
{
    // Without a condition nothing runs and the result is false. When the condition holds, the
    // result is that of Then, or true if there is none, whatever the flag. When it fails, Else
    // still runs, but a set flag makes the result false even if Else succeeds; with the flag
    // clear, a missing Else counts as success.
    const CIfCase cases[] = {
        {std::nullopt, true, true, false, false, {}},
        {true, std::nullopt, true, false, true, {"if"}},
        {true, std::nullopt, true, true, true, {"if"}},
        {true, false, true, true, false, {"if", "then"}},
        {true, true, false, false, true, {"if", "then"}},
        {false, true, std::nullopt, false, true, {"if"}},
        {false, true, std::nullopt, true, false, {"if"}},
        {false, true, false, false, false, {"if", "else"}},
        {false, true, true, false, true, {"if", "else"}},
        {false, true, true, true, false, {"if", "else"}},
    };
    for (const CIfCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.m_Ran));
        CIfFormAction action;
        action.m_pIf.Reset(Outcome("if", c.m_If));
        action.m_pThen.Reset(Outcome("then", c.m_Then));
        action.m_pElse.Reset(Outcome("else", c.m_Else));
        action.m_FailWhenIfFails = c.m_FailWhenIfFails;
        FormLog().clear();
        EXPECT_EQ(action.Execute(), c.m_Expected);
        EXPECT_EQ(TakeFormLog(), c.m_Ran);
    }
}

TEST(FormActionCallback, RunsTheActionOfItsUserValueAndNothingForNull)
{
    CTestLogFormAction* action = LogAction("clicked", false);
    CFunctionCallback failing(&ExecuteFormAction, reinterpret_cast<intptr_t>(action));
    EXPECT_EQ(failing.Invoke(), 0);
    // The callback holds the action's address and not a copy, so the changed result shows in the
    // next Invoke. The action must therefore outlive the calls, and the test deletes it at the
    // end.
    action->m_Result = true;
    EXPECT_EQ(failing.Invoke(), 1);
    EXPECT_EQ(TakeFormLog(), (std::vector<std::string>{"clicked", "clicked"}));
    CFunctionCallback none(&ExecuteFormAction, 0);
    EXPECT_EQ(none.Invoke(), 0);
    delete action;
}

TEST(FormActionCallback, TokensDoNotReachActionsInsideControlFlowActions)
{
    CIfFormAction action;
    action.m_pIf.Reset(LogAction("<%A%>", true));
    action.ReplaceText("<%A%>", "x");
    CMultipleActionsFormAction list;
    list.m_pActions.Add(CFormActionPtr(LogAction("<%A%>", true)));
    list.ReplaceText("<%A%>", "x");
    // ReplaceText on the outer action leaves the inner text alone, so the token is still there.
    EXPECT_STREQ(static_cast<CTestLogFormAction*>(action.m_pIf.Get())->m_LogText.GetText(), "<%A%>");
    EXPECT_STREQ(static_cast<CTestLogFormAction*>(list.m_pActions[0].Get())->m_LogText.GetText(), "<%A%>");
}

class ControlFlowFiles : public FormDataFixture
{
};

// The keys as they stand in files, the misspelt one included, read back and written
// again unchanged.
TEST_F(ControlFlowFiles, KeysReadAndWriteAsInTheFiles)
{
    // The nested If fails, its Then is empty and its Else succeeds, with both flags set to 1. Key
    // order and tabs matter, because the whole text is compared at the end.
    const std::string text = Lines({
        "CMultipleActionsFormAction",
        "{",
        "\tAction=Array",
        "\t{",
        "\t\tItem Count=2",
        "\t\tAction=CIfFormAction",
        "\t\t{",
        "\t\t\tIf=CTestLogFormAction",
        "\t\t\t{",
        "\t\t\t\tLog Text=if",
        "\t\t\t\tResult=0",
        "\t\t\t}",
        "\t\t\tThen=",
        "\t\t\tElse=CTestLogFormAction",
        "\t\t\t{",
        "\t\t\t\tLog Text=else",
        "\t\t\t\tResult=1",
        "\t\t\t}",
        "\t\t\tReturn failure if the If failes=1",
        "\t\t}",
        "\t\tAction=CTestLogFormAction",
        "\t\t{",
        "\t\t\tLog Text=second",
        "\t\t\tResult=1",
        "\t\t}",
        "\t}",
        "\tExit As Soon As An Action Returns False=1",
        "}",
    });
    Put("Actions.txt", text);
    CObject* object = LoadObjectFromFile("Actions.txt", 0, true);
    ASSERT_NE(object, nullptr);
    // The kind is asserted before the static_cast, which does no check of its own.
    ASSERT_TRUE(object->IsKindOf(CMultipleActionsFormAction::GetStaticDescriptor()));
    auto* list = static_cast<CMultipleActionsFormAction*>(object);
    ASSERT_EQ(list->m_pActions.GetCount(), 2u);
    // Else returns true, but the flag turns the If action's result into false. That ends the list,
    // so the second action never logs.
    EXPECT_FALSE(list->Execute());
    EXPECT_EQ(TakeFormLog(), (std::vector<std::string>{"if", "else"}));
    // The test makes no save call of its own, so this compares the file as it stands after the
    // load.
    EXPECT_EQ(Read("Actions.txt"), text);
    delete object;
}

} // namespace
