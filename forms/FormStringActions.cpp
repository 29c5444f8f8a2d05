/*
 * Form actions that assemble one string piece by piece, and an action that opens a web address in
 * the browser. The string belongs to the host window: the appending and clearing actions reach it
 * through CFormHostWindow::GetInstance and return false when there is no host. What it holds
 * therefore depends on the order in which the actions run. The browser action takes its address
 * from its own property and does not read the string. The static registrars at the end enter the
 * classes in the registry.
 */
#include "forms/FormStringActions.h"

#include "forms/CheckBoxControl.h"
#include "forms/ChoiceBoxControl.h"
#include "forms/EditControl.h"
#include "forms/FormClass.h"
#include "forms/FormControl.h"
#include "forms/FormHostWindow.h"
#include "forms/NamedControl.h"
#include "forms/WebFormEncoding.h"
#include "objects/classes/ClassRegistry.h"
#include "platform/MessageBox.h"
#include "runtime/os/DesktopShell.h"

namespace {

// The result of AppendWebFormField becomes the action's own result. Without a host nothing is
// added.
bool AppendField(const CStr& name, const CStr& value)
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    return host && AppendWebFormField(host->GetFormString(), name, value);
}

// Appends the text exactly as it is, with no separator or encoding, so authored texts must bring
// their own.
bool AppendRaw(const CStr& text)
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    if (!host)
        return false;
    host->GetFormString().Append(text);
    return true;
}

// Printable ASCII only: the launcher gets exactly the address the form names.
bool IsPlainAscii(const CStr& text)
{
    // The space 0x20 and delete 0x7F fall outside the range and are refused. An empty text passes
    // here and is left to the address test in Execute.
    for (unsigned i = 0; i < text.GetLength(); ++i)
        if (text.GetAt(i) < 0x21 || text.GetAt(i) > 0x7E)
            return false;
    return true;
}

} // namespace

// Raw text.

CFormActionClearFormString::CFormActionClearFormString() { InitDeclaredProperties(); }

// Every class here releases in its destructor what InitDeclaredProperties set up in its
// constructor; a class added to this file needs the same pair.
CFormActionClearFormString::~CFormActionClearFormString() { ReleaseDeclaredProperties(); }

void CFormActionClearFormString::DeclareProperties(CPropertyDeclarer<CFormActionClearFormString>&) {}

bool CFormActionClearFormString::Execute()
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    if (!host)
        return false;
    // The string outlives pages and forms, as switching or loading does not touch it, so a
    // sequence that builds a new one starts with this action.
    host->GetFormString().Empty();
    return true;
}

CFormActionAppendFormString::CFormActionAppendFormString() { InitDeclaredProperties(); }

CFormActionAppendFormString::~CFormActionAppendFormString() { ReleaseDeclaredProperties(); }

void CFormActionAppendFormString::DeclareProperties(CPropertyDeclarer<CFormActionAppendFormString>& d)
{
    d.String("String", &CFormActionAppendFormString::m_String, "").Listed();
}

bool CFormActionAppendFormString::Execute() { return AppendRaw(m_String); }

using CAppendEdit = CFormActionAppendFormStringFromEditControl;

CFormActionAppendFormStringFromEditControl::CFormActionAppendFormStringFromEditControl() { InitDeclaredProperties(); }

CFormActionAppendFormStringFromEditControl::~CFormActionAppendFormStringFromEditControl() { ReleaseDeclaredProperties(); }

void CFormActionAppendFormStringFromEditControl::DeclareProperties(CPropertyDeclarer<CAppendEdit>& d)
{
    d.String("Name Of Form Edit Control", &CAppendEdit::m_EditControlName, "").Listed();
}

bool CFormActionAppendFormStringFromEditControl::Execute()
{
    auto* edit = FindFormControlOfClass<CFormEditControl>(m_EditControlName);
    // A name that finds no edit control fails the action and leaves the string alone; an edit
    // control with empty text succeeds and adds nothing.
    return edit && AppendRaw(edit->GetText());
}

// Fields.

using CEditField = CFormActionAppendFormStringFromEditControlAsWebForm;

CFormActionAppendFormStringFromEditControlAsWebForm::CFormActionAppendFormStringFromEditControlAsWebForm()
{
    InitDeclaredProperties();
}

CFormActionAppendFormStringFromEditControlAsWebForm::~CFormActionAppendFormStringFromEditControlAsWebForm()
{
    ReleaseDeclaredProperties();
}

void CFormActionAppendFormStringFromEditControlAsWebForm::DeclareProperties(CPropertyDeclarer<CEditField>& d)
{
    d.String("Field Name",                &CEditField::m_FieldName,       "").Listed();
    d.String("Name Of Form Edit Control", &CEditField::m_EditControlName, "").Listed();
}

bool CFormActionAppendFormStringFromEditControlAsWebForm::Execute()
{
    auto* edit = FindFormControlOfClass<CFormEditControl>(m_EditControlName);
    // Here a missing edit control is no failure: the field is appended with an empty value, so its
    // name still reaches the string.
    return AppendField(m_FieldName, edit ? edit->GetText() : CStr());
}

// One entry of the choice box action's list. It is a plain object, not an action, and is of use
// only as an element of that array property.
CFormSelectionString::CFormSelectionString() { InitDeclaredProperties(); }

CFormSelectionString::~CFormSelectionString() { ReleaseDeclaredProperties(); }

void CFormSelectionString::DeclareProperties(CPropertyDeclarer<CFormSelectionString>& d)
{
    d.String("Selection String", &CFormSelectionString::m_SelectionString, "").Listed();
}

using CChoiceField = CFormActionAppendFormStringFromChoiceBoxControlAsWebForm;

CFormActionAppendFormStringFromChoiceBoxControlAsWebForm::CFormActionAppendFormStringFromChoiceBoxControlAsWebForm()
{
    InitDeclaredProperties();
}

CFormActionAppendFormStringFromChoiceBoxControlAsWebForm::~CFormActionAppendFormStringFromChoiceBoxControlAsWebForm()
{
    ReleaseDeclaredProperties();
}

void CFormActionAppendFormStringFromChoiceBoxControlAsWebForm::DeclareProperties(CPropertyDeclarer<CChoiceField>& d)
{
    d.String     ("Field Name",                      &CChoiceField::m_FieldName,            "").Listed();
    d.String     ("Name Of Form Choice Box Control", &CChoiceField::m_ChoiceBoxControlName, "").Listed();
    // Matched to the choice box by position alone: the entry at index 0 is the value for selection
    // 0, so reordering either list changes what is appended.
    d.ObjectArray("Form Strings",                    &CChoiceField::m_SelectionStrings).Listed();
}

bool CFormActionAppendFormStringFromChoiceBoxControlAsWebForm::Execute()
{
    CStr value;
    const uint32_t count = m_SelectionStrings.GetCount();
    // A missing choice box or an empty list leaves the value empty, and the field is appended all
    // the same. The count test also keeps count - 1 below from wrapping around.
    if (auto* choice = FindFormControlOfClass<CFormChoiceBoxControl>(m_ChoiceBoxControlName); choice && count > 0) {
        // The unsigned cast lets one comparison catch both ends. With three strings, selection 1
        // picks index 1, 5 picks index 2, and -1 turns into 4294967295 and picks index 2 as well.
        const auto selection = uint32_t(choice->GetSelection());
        value = m_SelectionStrings[selection < count ? selection : count - 1].m_SelectionString;
    }
    return AppendField(m_FieldName, value);
}

using CCheckField = CFormActionAppendFormStringFromCheckBoxControlAsWebForm;

CFormActionAppendFormStringFromCheckBoxControlAsWebForm::CFormActionAppendFormStringFromCheckBoxControlAsWebForm()
{
    InitDeclaredProperties();
}

CFormActionAppendFormStringFromCheckBoxControlAsWebForm::~CFormActionAppendFormStringFromCheckBoxControlAsWebForm()
{
    ReleaseDeclaredProperties();
}

void CFormActionAppendFormStringFromCheckBoxControlAsWebForm::DeclareProperties(CPropertyDeclarer<CCheckField>& d)
{
    d.String("Field Name",                     &CCheckField::m_FieldName,           "").Listed();
    d.String("Name Of Form Check Box Control", &CCheckField::m_CheckBoxControlName, "").Listed();
    d.String("Checked String",                 &CCheckField::m_CheckedString,       "").Listed();
    d.String("UnChecked String",               &CCheckField::m_UnCheckedString,     "").Listed();
}

bool CFormActionAppendFormStringFromCheckBoxControlAsWebForm::Execute()
{
    CStr value;
    // Three outcomes: the checked string, the unchecked string, or an empty value when no check
    // box has the name. The field is appended in each case, unlike an HTML form, which leaves an
    // unchecked box out.
    if (auto* check = FindFormControlOfClass<CFormCheckBoxControl>(m_CheckBoxControlName))
        value = check->GetState() ? m_CheckedString : m_UnCheckedString;
    return AppendField(m_FieldName, value);
}

using CPairField = CFormActionAppendFormStringNameValuePairAsWebForm;

CFormActionAppendFormStringNameValuePairAsWebForm::CFormActionAppendFormStringNameValuePairAsWebForm()
{
    InitDeclaredProperties();
}

CFormActionAppendFormStringNameValuePairAsWebForm::~CFormActionAppendFormStringNameValuePairAsWebForm()
{
    ReleaseDeclaredProperties();
}

void CFormActionAppendFormStringNameValuePairAsWebForm::DeclareProperties(CPropertyDeclarer<CPairField>& d)
{
    d.String("Field Name",  &CPairField::m_FieldName,  "").Listed();
    d.String("Field Value", &CPairField::m_FieldValue, "").Listed();
}

// Both halves come from the action's own properties; no control is looked up.
bool CFormActionAppendFormStringNameValuePairAsWebForm::Execute() { return AppendField(m_FieldName, m_FieldValue); }

// The browser.

CFormActionLaunchWebBrowser::CFormActionLaunchWebBrowser() { InitDeclaredProperties(); }

CFormActionLaunchWebBrowser::~CFormActionLaunchWebBrowser() { ReleaseDeclaredProperties(); }

void CFormActionLaunchWebBrowser::DeclareProperties(CPropertyDeclarer<CFormActionLaunchWebBrowser>& d)
{
    d.String("URL", &CFormActionLaunchWebBrowser::m_Url, "").Listed();
}

void CFormActionLaunchWebBrowser::ReplaceText(const CStr& name, const CStr& value)
{
    // The address is stored with its tokens already replaced, so Execute tests the final text. A
    // value that brings in a space or a non-ASCII character makes Execute refuse the address.
    ReplaceTokenInText(m_Url, name, value);
}

bool CFormActionLaunchWebBrowser::Execute()
{
    // Must come before the narrowing: with nothing above 0x7E left, the narrow text has the same
    // characters as m_Url.
    if (!IsPlainAscii(m_Url))
        return false;
    const CStr address = m_Url.ToNarrowText();
    // Tested before the browser is asked to open anything; a refused address makes the action
    // return false, with no debug line.
    if (!IsWebAddress(address.GetText()))
        return false;
    if (!OpenUrlInBrowser(address.GetText())) {
        // The action still succeeds: a browser that does not start is not the form's
        // failure, and this line is the only sign of it.
        CStr line;
        line.Format("CFormActionLaunchWebBrowser: no browser could be started for \"%s\".", address.GetText());
        PlatformDebugOutput(line.GetText());
    }
    return true;
}

// Descriptors.

CClassDescriptor* CFormActionClearFormString::GetStaticDescriptor()
{
    // The second template argument is the base class and must agree with the class declaration;
    // CFormSelectionString is the one here that names CObject instead of CFormAction.
    return DescribeFormClass<CFormActionClearFormString, CFormAction>("CFormActionClearFormString");
}
CClassDescriptor* CFormActionAppendFormString::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionAppendFormString, CFormAction>("CFormActionAppendFormString");
}
CClassDescriptor* CFormActionAppendFormStringFromEditControl::GetStaticDescriptor()
{
    return DescribeFormClass<CAppendEdit, CFormAction>("CFormActionAppendFormStringFromEditControl");
}
CClassDescriptor* CFormActionAppendFormStringFromEditControlAsWebForm::GetStaticDescriptor()
{
    return DescribeFormClass<CEditField, CFormAction>("CFormActionAppendFormStringFromEditControlAsWebForm");
}
CClassDescriptor* CFormSelectionString::GetStaticDescriptor()
{
    return DescribeFormClass<CFormSelectionString, CObject>("CFormSelectionString");
}
CClassDescriptor* CFormActionAppendFormStringFromChoiceBoxControlAsWebForm::GetStaticDescriptor()
{
    return DescribeFormClass<CChoiceField, CFormAction>("CFormActionAppendFormStringFromChoiceBoxControlAsWebForm");
}
CClassDescriptor* CFormActionAppendFormStringFromCheckBoxControlAsWebForm::GetStaticDescriptor()
{
    return DescribeFormClass<CCheckField, CFormAction>("CFormActionAppendFormStringFromCheckBoxControlAsWebForm");
}
CClassDescriptor* CFormActionAppendFormStringNameValuePairAsWebForm::GetStaticDescriptor()
{
    return DescribeFormClass<CPairField, CFormAction>("CFormActionAppendFormStringNameValuePairAsWebForm");
}
CClassDescriptor* CFormActionLaunchWebBrowser::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionLaunchWebBrowser, CFormAction>("CFormActionLaunchWebBrowser");
}

// These constructors run during static initialization, top to bottom within this file, and each
// calls GetStaticDescriptor first. A new class needs its line here as well as its descriptor
// function.
static CClassRegistrar s_ClearRegistrar(CFormActionClearFormString::GetStaticDescriptor());
static CClassRegistrar s_AppendRegistrar(CFormActionAppendFormString::GetStaticDescriptor());
static CClassRegistrar s_AppendEditRegistrar(CAppendEdit::GetStaticDescriptor());
static CClassRegistrar s_EditFieldRegistrar(CEditField::GetStaticDescriptor());
static CClassRegistrar s_SelectionStringRegistrar(CFormSelectionString::GetStaticDescriptor());
static CClassRegistrar s_ChoiceFieldRegistrar(CChoiceField::GetStaticDescriptor());
static CClassRegistrar s_CheckFieldRegistrar(CCheckField::GetStaticDescriptor());
static CClassRegistrar s_PairFieldRegistrar(CPairField::GetStaticDescriptor());
static CClassRegistrar s_BrowserRegistrar(CFormActionLaunchWebBrowser::GetStaticDescriptor());
