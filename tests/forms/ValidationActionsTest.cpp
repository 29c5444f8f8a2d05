/*
 * Runs the validation actions for edit controls and choice boxes against small forms and checks
 * what Execute returns and what it sets off. Each follow-up action is a logger with a word of its
 * own, so the log read after Execute shows which check reported and that no second one did. The
 * two table-driven tests load a form for each row, empty the log, fill in the action's fields,
 * execute it and then compare.
 */
#include "forms/ValidationActions.h"

#include "forms/ChoiceBoxControl.h"
#include "forms/EditControl.h"
#include "forms/StaticControl.h"

#include "tests/forms/InteractiveFormSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ValidationActions = InteractiveFormTest;

// Keeps no hold on the new action, so each call goes straight into a Reset of the action under
// test.
CTestLogFormAction* Logger(const char* text)
{
    auto* action = new CTestLogFormAction();
    action->m_LogText = text;
    return action;
}

// One row of the edit control table: the field's text, the limits set on the action, and what must
// be seen after Execute. The texts are UTF-16 so that rows can hold characters beyond ASCII.
struct CValidationCase
{
    const char* m_pWhat;
    std::u16string m_Text;
    // Signed and wider than the action's field, so a row can say -1; the test casts it to
    // uint32_t.
    int64_t m_Minimum; // as written in the file
    int64_t m_Maximum;
    // Empty means that no character is illegal.
    std::u16string m_Legal;
    // Each of these must occur in the text, in the same case; the first one absent is reported.
    std::u16string m_Required;
    bool m_Result;
    // Empty when the text passes, otherwise the single word of the check that failed.
    std::vector<std::string> m_Actions;
    // The whole text expected afterwards, which is the untouched template when this check did not
    // report.
    std::u16string m_IllegalWarning;
    std::u16string m_MissingWarning;
};

// The length counts UTF-16 units, so a character outside the first plane counts as two.
CStr Wide(const std::u16string& text) { return CStr(text.data(), unsigned(text.size())); }

// Reads the text back unit by unit, so U+1F600 matches only if both its units, D83D and DE00, were
// put into the warning.
std::u16string Units(const CStr& text)
{
    std::u16string units;
    for (unsigned i = 0; i < text.GetLength(); ++i)
        units += char16_t(text.GetAt(i));
    return units;
}

TEST_F(ValidationActions, TheFirstFailingCheckInOrderMinMaxLegalRequiredReports)
{
    const std::u16string digits = u"0123456789";
    // Two places for a character, to show that only the first is filled: "12a4b6" against the
    // digits gives 'a' and leaves the second %c, and 'b' is not reported.
    const std::u16string kIllegal = u"Illegal '%c' and '%c'";
    const std::u16string kMissing = u"Missing '%c'";
    // Several rows break more than one rule to pin the order. "x" with a minimum of 2, digits as
    // legal and "@" required is too short, illegal and incomplete, yet only "too short" may be
    // logged.
    const CValidationCase cases[] = {
        {"empty, no minimum, nothing required", u"", 0, 9999, u"", u"", true, {}, kIllegal, kMissing},
        {"empty, no minimum, a character required", u"", 0, 9999, u"", u"@.", false, {"missing"}, kIllegal,
         u"Missing '@'"},
        {"empty under a minimum", u"", 1, 9999, u"", u"", false, {"empty"}, kIllegal, kMissing},
        {"short", u"ab", 3, 9999, u"", u"", false, {"too short"}, kIllegal, kMissing},
        {"exactly the minimum", u"abc", 3, 9999, u"", u"", true, {}, kIllegal, kMissing},
        {"long", u"abcdef", 0, 5, u"", u"", false, {"too long"}, kIllegal, kMissing},
        {"exactly the maximum", u"abcde", 0, 5, u"", u"", true, {}, kIllegal, kMissing},
        {"the length checks come before the characters", u"x", 2, 9999, digits, u"@", false, {"too short"}, kIllegal,
         kMissing},
        {"the first of two illegal letters", u"12a4b6", 0, 9999, digits, u"", false, {"illegal"},
         u"Illegal 'a' and '%c'", kMissing},
        {"legal characters before required ones", u"12a", 0, 9999, digits, u"7", false, {"illegal"},
         u"Illegal 'a' and '%c'", kMissing},
        {"the first of two missing characters", u"robin", 0, 9999, u"", u"@.", false, {"missing"}, kIllegal,
         u"Missing '@'"},
        {"case counts", u"ROBIN@X.ORG", 0, 9999, u"", u"@.o", false, {"missing"}, kIllegal, u"Missing 'o'"},
        {"all good", u"robin@x.org", 5, 40, u"", u"@.", true, {}, kIllegal, kMissing},
        // A negative length in the file is no limit, not a check that always fails.
        {"a negative minimum", u"abc", -1, 9999, u"", u"", true, {}, kIllegal, kMissing},
        {"a negative maximum", u"abc", 0, -1, u"", u"", true, {}, kIllegal, kMissing},
        {"wide text that is legal", u"\u00e9\u4e2d", 0, 9999, u"\u4e2d\u00e9", u"\u4e2d", true, {}, kIllegal,
         kMissing},
        {"a wide illegal character", u"a\u4e2d", 0, 9999, u"a", u"", false, {"illegal"}, u"Illegal '\u4e2d' and '%c'",
         kMissing},
        {"a character outside the first plane", u"a\U0001F600", 0, 9999, u"a", u"", false, {"illegal"},
         u"Illegal '\U0001F600' and '%c'", kMissing},
        {"a wide required character", u"abc", 0, 9999, u"", u"\u20ac", false, {"missing"}, kIllegal,
         u"Missing '\u20ac'"},
    };
    for (const CValidationCase& c : cases) {
        SCOPED_TRACE(c.m_pWhat);
        Load({PageOf("A", {Control("CFormEditControl", "Field", {}),
                           Control("CFormStaticControl", "IllegalWarning", {}),
                           Control("CFormStaticControl", "MissingWarning", {})})});
        Find<CFormEditControl>("Field")->SetText(Wide(c.m_Text));
        Find<CFormStaticControl>("IllegalWarning")->SetText(Wide(kIllegal));
        Find<CFormStaticControl>("MissingWarning")->SetText(Wide(kMissing));
        // Drops whatever loading logged, since the comparison below is with the whole log.
        TakeFormLog();

        CFormActionValidateFormEditControlGeneral validate;
        // In lower case on purpose: the control is named "Field", and names are matched without
        // regard to case.
        validate.m_EditControlName = "field";
        validate.m_LegalCharacters = Wide(c.m_Legal);
        validate.m_RequiredCharacters = Wide(c.m_Required);
        // A -1 becomes 4294967295 here. As a maximum no text reaches it, but as a minimum it would
        // fail every text if it were compared as it stands, so the action has to treat it as no
        // limit.
        validate.m_MinimumLength = uint32_t(c.m_Minimum);
        validate.m_MaximumLength = uint32_t(c.m_Maximum);
        validate.m_IllegalWarningControlName = "IllegalWarning";
        validate.m_MissingWarningControlName = "MissingWarning";
        // All five follow-ups are set in every row, so a wrong branch shows up as a wrong word and
        // not as silence.
        validate.m_pEmptyAction.Reset(Logger("empty"));
        validate.m_pTooShortAction.Reset(Logger("too short"));
        validate.m_pTooLongAction.Reset(Logger("too long"));
        validate.m_pIllegalCharacterAction.Reset(Logger("illegal"));
        validate.m_pMissingCharacterAction.Reset(Logger("missing"));
        EXPECT_EQ(validate.Execute(), c.m_Result);
        EXPECT_EQ(TakeFormLog(), c.m_Actions);
        // Both warnings are compared in every row, which also proves that a failed length check
        // changes neither.
        EXPECT_EQ(Units(Find<CFormStaticControl>("IllegalWarning")->GetCurrentText()), c.m_IllegalWarning);
        EXPECT_EQ(Units(Find<CFormStaticControl>("MissingWarning")->GetCurrentText()), c.m_MissingWarning);
    }
}

// The character replaces the %c in the control's current text, so a second failure finds no %c to
// fill. The length limits stay at their defaults, which let three characters through to the legal
// check.
TEST_F(ValidationActions, AWarningKeepsTheFirstCharacterUntilItsTextIsRestored)
{
    Load({PageOf("A", {Control("CFormEditControl", "Field", {{"Default Text", "12a"}}),
                       Control("CFormStaticControl", "Warning", {{"Text", "Not allowed: %c"}})})});
    CFormActionValidateFormEditControlGeneral validate;
    validate.m_EditControlName = "Field";
    validate.m_LegalCharacters = "0123456789";
    validate.m_IllegalWarningControlName = "Warning";
    EXPECT_FALSE(validate.Execute());
    // The illegal character is now 'b', but the warning must go on naming 'a'.
    Find<CFormEditControl>("Field")->SetText("12b");
    EXPECT_FALSE(validate.Execute());
    EXPECT_STREQ(Find<CFormStaticControl>("Warning")->GetCurrentText().GetText(), "Not allowed: a");
    // Brings back the form's own text with its %c, so the next failure can name 'b'.
    Find<CFormStaticControl>("Warning")->RestoreDefaultText();
    EXPECT_FALSE(validate.Execute());
    EXPECT_STREQ(Find<CFormStaticControl>("Warning")->GetCurrentText().GetText(), "Not allowed: b");
}

TEST_F(ValidationActions, AMissingOrWrongControlFailsWithoutRunningAnything)
{
    Load({PageOf("A", {Control("CFormStaticControl", "Text", {}), Control("CFormEditControl", "Field", {})})});
    // No name, a name that no control has, and a control of the wrong class for both actions.
    for (const char* name : {"", "Nothing", "Text"}) {
        SCOPED_TRACE(name);
        CFormActionValidateFormEditControlGeneral edit;
        edit.m_EditControlName = name;
        // The field is empty, so an action that wrongly fell back on it would log "empty".
        edit.m_MinimumLength = 1;
        edit.m_pEmptyAction.Reset(Logger("empty"));
        EXPECT_FALSE(edit.Execute());
        CFormActionValidateFormChoiceBoxControlGeneral choice;
        choice.m_ChoiceBoxControlName = name;
        choice.m_pNoSelectionAction.Reset(Logger("no selection"));
        EXPECT_FALSE(choice.Execute());
        EXPECT_TRUE(TakeFormLog().empty());
    }
    // A warning name that finds no static text skips the text, not the action.
    CFormActionValidateFormEditControlGeneral edit;
    edit.m_EditControlName = "Field";
    // The field is empty and no minimum is set, so the check reaches the required characters and
    // misses "@".
    edit.m_RequiredCharacters = "@";
    edit.m_MissingWarningControlName = "Field";
    edit.m_pMissingCharacterAction.Reset(Logger("missing"));
    EXPECT_FALSE(edit.Execute());
    EXPECT_EQ(TakeFormLog(), (std::vector<std::string>{"missing"}));
}

struct CChoiceCase
{
    // Kept as text because it is written into the form as a property.
    const char* m_pDefaultSelection;
    // Chooses the page loaded: B, which holds the box, or A, which leaves it unshown.
    bool m_Shown;
    int32_t m_Selection; // what the control reports
    bool m_Result;
};

// Entry 0 is the prompt "Choose", and only a selection of 0 counts as no choice. The action must
// give the same answer whether or not the box's page is shown.
TEST_F(ValidationActions, AChoiceBoxShowingItsPromptFails)
{
    const CChoiceCase cases[] = {
        {"0", true, 0, false}, {"1", true, 1, true}, {"0", false, 0, false}, {"1", false, 1, true},
        // Beyond the entries: not shown it is kept as it is; shown the box selects
        // nothing, -1, which is a choice as well.
        {"7", false, 7, true}, {"7", true, -1, true},
    };
    for (const CChoiceCase& c : cases) {
        SCOPED_TRACE(std::string(c.m_pDefaultSelection) + (c.m_Shown ? " shown" : " not shown"));
        // The list has two entries, "Choose" at 0 and "Visa" at 1, so a default of 7 lies beyond
        // it.
        Load({PageOf("A", {}), PageOf("B", {Control("CFormChoiceBoxControl", "Card",
                                                    {{"<", "Choice List=Array\r\n{\r\nArray Count=2\r\n"
                                                           "Array Item=CFormChoiceBoxSelection\r\n{\r\nSelection=Choose\r\n}\r\n"
                                                           "Array Item=CFormChoiceBoxSelection\r\n{\r\nSelection=Visa\r\n}\r\n}\r\n"},
                                                     {"Default Selection", c.m_pDefaultSelection}})})},
             c.m_Shown ? "B" : "A");
        TakeFormLog();
        CFormActionValidateFormChoiceBoxControlGeneral validate;
        validate.m_ChoiceBoxControlName = "card";
        validate.m_pNoSelectionAction.Reset(Logger("no selection"));
        EXPECT_EQ(validate.Execute(), c.m_Result);
        // Shows which value the action judged: for "7" it is 7 while page A is up and -1 once the
        // box is shown, and both pass because neither is 0.
        EXPECT_EQ(Find<CFormChoiceBoxControl>("Card")->GetSelection(), c.m_Selection);
        EXPECT_EQ(TakeFormLog(), c.m_Result ? std::vector<std::string>{} : std::vector<std::string>{"no selection"});
    }
}

} // namespace
