/*
 * Checks what the user entered in an edit field or chose in a choice box, and runs the action
 * authored for the rule that failed. An edit field is tested in a fixed order: minimum length,
 * maximum length, legal characters, required characters. The first failure ends the check with
 * false, so at most one of these actions runs. For the two character rules, the character in
 * question is first written into a static text. A control that is not found gives false without
 * running an action.
 */
#include "forms/ValidationActions.h"

#include "forms/ChoiceBoxControl.h"
#include "forms/EditControl.h"
#include "forms/FormClass.h"
#include "forms/NamedControl.h"
#include "forms/StaticControl.h"
#include "objects/classes/ClassRegistry.h"

#include <limits>

namespace {

// The character at the index: one unit, or both halves of a surrogate pair.
CStr CharacterAt(const CStr& text, unsigned index)
{
    // Characters above U+FFFF take two UTF-16 units: U+1F600 is 0xD83D 0xDE00, and the index of
    // the first gives both. A high half at the very end, or one without a low half after it, comes
    // back alone; the length test keeps the look-ahead inside the text.
    const uint16_t unit = text.GetAt(index);
    const bool pair = unit >= 0xD800 && unit < 0xDC00 && index + 1 < text.GetLength() &&
                      text.GetAt(index + 1) >= 0xDC00 && text.GetAt(index + 1) < 0xE000;
    return text.Mid(index, pair ? 2 : 1);
}

// The first character of text that set does not hold; empty when there is none.
CStr FirstCharacterNotIn(const CStr& text, const CStr& set)
{
    // Compares unit by unit, and serves both character rules with the arguments swapped. The text
    // "a1b" against the set "abc" gives "1". An empty text gives an empty result whatever the set
    // holds.
    const unsigned length = text.GetLength();
    for (unsigned i = 0; i < length; ++i)
        if (set.FindChar(text.GetAt(i)) < 0)
            return CharacterAt(text, i);
    return CStr();
}

// Writes the character over the first "%c" of the warning text, when the control is
// a static text.
void ReportCharacter(const CStr& warningControlName, const CStr& character)
{
    // "Not allowed: %c" becomes "Not allowed: #". The change is made to the current text, so the
    // "%c" is then gone, and a later report finds nothing to replace until the default text has
    // been restored.
    if (auto* warning = FindFormControlOfClass<CFormStaticControl>(warningControlName)) {
        CStr text(warning->GetCurrentText());
        if (text.ReplaceFirst("%c", character))
            warning->SetText(text);
    }
}

// A length from a file that reads as negative means no limit on that side.
bool IsLimit(uint32_t length) { return length <= uint32_t(std::numeric_limits<int32_t>::max()); }

} // namespace

using CValidateEdit = CFormActionValidateFormEditControlGeneral;

CFormActionValidateFormEditControlGeneral::CFormActionValidateFormEditControlGeneral() { InitDeclaredProperties(); }

CFormActionValidateFormEditControlGeneral::~CFormActionValidateFormEditControlGeneral() { ReleaseDeclaredProperties(); }

void CFormActionValidateFormEditControlGeneral::DeclareProperties(
    CPropertyDeclarer<CFormActionValidateFormEditControlGeneral>& d)
{
    d.String  ("Name Of Form Edit Control",                        &CValidateEdit::m_EditControlName,           "").Listed();
    // Both character sets are plain lists without ranges: "a-z" stands for the three characters a,
    // - and z.
    d.String  ("Legal Characters",                                 &CValidateEdit::m_LegalCharacters,           "",   "If not empty, only these character are allowed in the edit field.").Listed();
    d.String  ("Required Characters",                              &CValidateEdit::m_RequiredCharacters,        "",   "Legal values must contain at least one of each of these characters").Listed();
    d.NamedInt("Minimum Length",                                   &CValidateEdit::m_MinimumLength,             0).Listed();
    d.NamedInt("Maximum Length",                                   &CValidateEdit::m_MaximumLength,             9999).Listed();
    d.String  ("Name Of Illegal Character Warning String Control", &CValidateEdit::m_IllegalWarningControlName, "").Listed();
    d.String  ("Name Of Missing Character Warning String Control", &CValidateEdit::m_MissingWarningControlName, "").Listed();
    d.Object  ("Empty Action",                                     &CValidateEdit::m_pEmptyAction,              nullptr).Listed();
    d.Object  ("Too Short Action",                                 &CValidateEdit::m_pTooShortAction,           nullptr).Listed();
    d.Object  ("Too Long Action",                                  &CValidateEdit::m_pTooLongAction,            nullptr).Listed();
    d.Object  ("Illegal Character Action",                         &CValidateEdit::m_pIllegalCharacterAction,   nullptr).Listed();
    d.Object  ("Missing Character Action",                         &CValidateEdit::m_pMissingCharacterAction,   nullptr).Listed();
}

bool CFormActionValidateFormEditControlGeneral::Execute()
{
    auto* edit = FindFormControlOfClass<CFormEditControl>(m_EditControlName);
    if (!edit)
        return false;
    const CStr text = edit->GetText();
    // Counts UTF-16 units, so a character made of a surrogate pair counts as two towards both
    // limits.
    const uint32_t length = text.GetLength();
    // With a minimum of 4, length 0 runs the Empty Action and length 3 the Too Short Action. With
    // the default minimum of 0 an empty field passes here, and the Empty Action does not run. A
    // stored -1 reads as 4294967295, which is no limit.
    if (IsLimit(m_MinimumLength) && length < m_MinimumLength) {
        RunFormAction(length == 0 ? m_pEmptyAction.Get() : m_pTooShortAction.Get());
        return false;
    }
    // The maximum itself is still allowed: with 9999, a length of 9999 passes and 10000 fails.
    if (IsLimit(m_MaximumLength) && length > m_MaximumLength) {
        RunFormAction(m_pTooLongAction.Get());
        return false;
    }
    // An empty set holds no character, so without this test it would reject every text that is not
    // empty.
    if (m_LegalCharacters.IsNotEmpty()) {
        const CStr illegal = FirstCharacterNotIn(text, m_LegalCharacters);
        if (illegal.IsNotEmpty()) {
            // Written before the action runs, since the action may be what brings the warning into
            // view. A static text without a window keeps the new text for when it is built.
            ReportCharacter(m_IllegalWarningControlName, illegal);
            RunFormAction(m_pIllegalCharacterAction.Get());
            return false;
        }
    }
    // Here the required characters are searched for in the text, each needed at least once and in
    // any order: "@." against "me@home" gives ".". Only the first one missing is reported. An
    // empty set needs no test of its own, as nothing can be missing from it.
    const CStr missing = FirstCharacterNotIn(m_RequiredCharacters, text);
    if (missing.IsNotEmpty()) {
        ReportCharacter(m_MissingWarningControlName, missing);
        RunFormAction(m_pMissingCharacterAction.Get());
        return false;
    }
    return true;
}

using CValidateChoice = CFormActionValidateFormChoiceBoxControlGeneral;

CFormActionValidateFormChoiceBoxControlGeneral::CFormActionValidateFormChoiceBoxControlGeneral()
{
    InitDeclaredProperties();
}

CFormActionValidateFormChoiceBoxControlGeneral::~CFormActionValidateFormChoiceBoxControlGeneral()
{
    ReleaseDeclaredProperties();
}

void CFormActionValidateFormChoiceBoxControlGeneral::DeclareProperties(
    CPropertyDeclarer<CFormActionValidateFormChoiceBoxControlGeneral>& d)
{
    d.String("Name Of Form Choice Box Control", &CValidateChoice::m_ChoiceBoxControlName, "").Listed();
    d.Object("No Selection Action",             &CValidateChoice::m_pNoSelectionAction,   nullptr).Listed();
}

bool CFormActionValidateFormChoiceBoxControlGeneral::Execute()
{
    auto* choice = FindFormControlOfClass<CFormChoiceBoxControl>(m_ChoiceBoxControlName);
    if (!choice)
        return false;
    // Entry 0 is the prompt; any other value, -1 included, is a choice.
    if (choice->GetSelection() != 0)
        return true;
    // Reached only while entry 0 is selected. The action's own result is dropped, so the check
    // fails even when the action succeeds.
    RunFormAction(m_pNoSelectionAction.Get());
    return false;
}

CClassDescriptor* CFormActionValidateFormEditControlGeneral::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionValidateFormEditControlGeneral, CFormAction>(
        "CFormActionValidateFormEditControlGeneral");
}

CClassDescriptor* CFormActionValidateFormChoiceBoxControlGeneral::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionValidateFormChoiceBoxControlGeneral, CFormAction>(
        "CFormActionValidateFormChoiceBoxControlGeneral");
}

// Each action class has a registrar of its own, constructed during static initialization; a class
// added to these needs one too.
static CClassRegistrar s_ValidateEditRegistrar(CFormActionValidateFormEditControlGeneral::GetStaticDescriptor());
static CClassRegistrar s_ValidateChoiceRegistrar(CFormActionValidateFormChoiceBoxControlGeneral::GetStaticDescriptor());
