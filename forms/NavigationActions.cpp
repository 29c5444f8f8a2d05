/*
 * Lets form data steer the form host: switch pages, go back, load another form, and change or read
 * controls of the current form. Each Execute looks up the host or the control at the moment it
 * runs and keeps no pointer afterwards, so an action holds only names and values and can outlive
 * the controls it names. The result mostly tells whether the target was found, but going back
 * always succeeds, loading reports whether the form was loaded, and the check box query returns
 * the state of the box. Every class also has a descriptor and a registrar at the end.
 */
#include "forms/NavigationActions.h"

#include "forms/CheckBoxControl.h"
#include "forms/EditControl.h"
#include "forms/FormClass.h"
#include "forms/FormHostWindow.h"
#include "forms/NamedControl.h"
#include "forms/StaticControl.h"
#include "objects/classes/ClassRegistry.h"

// Page switching.

CFormActionSwitchPage::CFormActionSwitchPage() { InitDeclaredProperties(); }

// Released in the destructor body, while the members that the properties refer to still exist.
CFormActionSwitchPage::~CFormActionSwitchPage() { ReleaseDeclaredProperties(); }

void CFormActionSwitchPage::DeclareProperties(CPropertyDeclarer<CFormActionSwitchPage>& d)
{
    d.String("Page To Switch To", &CFormActionSwitchPage::m_PageToSwitchTo, "").Listed();
}

bool CFormActionSwitchPage::Execute()
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    // An empty page name fails here and never reaches the host.
    if (m_PageToSwitchTo.IsEmpty() || !host)
        return false;
    // The page's enter action answers for itself.
    host->SwitchPage(m_PageToSwitchTo);
    // True means that the request was handed to the host, not that a page of that name was found.
    return true;
}

CFormActionBackToPreviousPage::CFormActionBackToPreviousPage() { InitDeclaredProperties(); }

CFormActionBackToPreviousPage::~CFormActionBackToPreviousPage() { ReleaseDeclaredProperties(); }

// Declares nothing, because the host alone knows which page came before.
void CFormActionBackToPreviousPage::DeclareProperties(CPropertyDeclarer<CFormActionBackToPreviousPage>&) {}

bool CFormActionBackToPreviousPage::Execute()
{
    // A missing host is no failure here, unlike in the other actions: the step is skipped and the
    // result is still true.
    if (CFormHostWindow* host = CFormHostWindow::GetInstance())
        host->Back();
    return true;
}

CFormActionLoadNewForm::CFormActionLoadNewForm() { InitDeclaredProperties(); }

CFormActionLoadNewForm::~CFormActionLoadNewForm() { ReleaseDeclaredProperties(); }

void CFormActionLoadNewForm::DeclareProperties(CPropertyDeclarer<CFormActionLoadNewForm>& d)
{
    d.String("Form To Load", &CFormActionLoadNewForm::m_FormToLoad, "").Listed();
}

bool CFormActionLoadNewForm::Execute()
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    if (m_FormToLoad.IsEmpty() || !host)
        return false;
    // This action may belong to the form that goes: the name is all it needs of
    // itself, and the host deletes a replaced form only after the tick.
    const CStr formName(m_FormToLoad);
    // Taken before ClosePages, since afterwards the host can no longer be relied on to name the
    // page that was shown. It may be null when no page was open.
    CFormControl* shown = host->GetCurrentPage();
    // The old pages are closed before the load is tried, so a failed load has to bring the page
    // back itself.
    host->ClosePages();
    // After a successful load the shown pointer belongs to the replaced form and must not be used;
    // returning at once ensures that. Only a failed load leaves the old form, and so the pointer,
    // in place.
    if (host->LoadForm(formName, CStr()))
        return true;
    // A form that could not be read changed nothing: the page that was shown comes
    // back rather than leaving the menu without one.
    if (shown)
        host->SwitchToPage(shown);
    // Still a failure, even when the old page is back: the result speaks of the new form only.
    return false;
}

// Static texts.

CFormActionSetTextInFormStaticControl::CFormActionSetTextInFormStaticControl() { InitDeclaredProperties(); }

CFormActionSetTextInFormStaticControl::~CFormActionSetTextInFormStaticControl() { ReleaseDeclaredProperties(); }

void CFormActionSetTextInFormStaticControl::DeclareProperties(CPropertyDeclarer<CFormActionSetTextInFormStaticControl>& d)
{
    d.String("Name Of Form Static Control", &CFormActionSetTextInFormStaticControl::m_ControlName, "").Listed();
    d.String("Text",                        &CFormActionSetTextInFormStaticControl::m_Text,        "").Listed();
}

bool CFormActionSetTextInFormStaticControl::Execute()
{
    auto* control = FindFormControlOfClass<CFormStaticControl>(m_ControlName);
    // One test covers a missing host, an empty or unknown name and a control of another class; the
    // caller gets the same false for each.
    if (!control)
        return false;
    // An empty "Text" is no error and is handed on like any other.
    control->SetText(m_Text);
    return true;
}

CFormActionRestoreDefaultTextInFormStaticControl::CFormActionRestoreDefaultTextInFormStaticControl()
{
    InitDeclaredProperties();
}

CFormActionRestoreDefaultTextInFormStaticControl::~CFormActionRestoreDefaultTextInFormStaticControl()
{
    ReleaseDeclaredProperties();
}

void CFormActionRestoreDefaultTextInFormStaticControl::DeclareProperties(
    CPropertyDeclarer<CFormActionRestoreDefaultTextInFormStaticControl>& d)
{
    d.String("Name Of Form Static Control", &CFormActionRestoreDefaultTextInFormStaticControl::m_ControlName, "").Listed();
}

bool CFormActionRestoreDefaultTextInFormStaticControl::Execute()
{
    auto* control = FindFormControlOfClass<CFormStaticControl>(m_ControlName);
    if (!control)
        return false;
    // No text is passed: the control itself supplies its default, so this action needs only the
    // name and works whatever text was set before.
    control->RestoreDefaultText();
    return true;
}

// Edit boxes and check boxes.

CFormActionClearFormEditControl::CFormActionClearFormEditControl() { InitDeclaredProperties(); }

CFormActionClearFormEditControl::~CFormActionClearFormEditControl() { ReleaseDeclaredProperties(); }

void CFormActionClearFormEditControl::DeclareProperties(CPropertyDeclarer<CFormActionClearFormEditControl>& d)
{
    d.String("Name Of Form Edit Control", &CFormActionClearFormEditControl::m_ControlName, "").Listed();
}

bool CFormActionClearFormEditControl::Execute()
{
    auto* control = FindFormControlOfClass<CFormEditControl>(m_ControlName);
    if (!control)
        return false;
    // Clearing is the same call as setting a text, with an empty string. The lookup above asks for
    // an edit control, so naming a static text fails and leaves that text alone.
    control->SetText(CStr());
    return true;
}

CFormActionSetFormCheckBoxControlState::CFormActionSetFormCheckBoxControlState() { InitDeclaredProperties(); }

CFormActionSetFormCheckBoxControlState::~CFormActionSetFormCheckBoxControlState() { ReleaseDeclaredProperties(); }

void CFormActionSetFormCheckBoxControlState::DeclareProperties(CPropertyDeclarer<CFormActionSetFormCheckBoxControlState>& d)
{
    d.String("Name Of Form Check Box Control", &CFormActionSetFormCheckBoxControlState::m_ControlName, "").Listed();
    // Defaults to false, so an action that leaves this out clears the box instead of checking it.
    d.Byte  ("New State",                      &CFormActionSetFormCheckBoxControlState::m_NewState,    false).Listed();
}

bool CFormActionSetFormCheckBoxControlState::Execute()
{
    auto* control = FindFormControlOfClass<CFormCheckBoxControl>(m_ControlName);
    if (!control)
        return false;
    // The byte is passed on as it is, not reduced to 0 or 1; the query below counts any value but
    // 0 as checked.
    control->SetState(m_NewState);
    return true;
}

CFormActionGetFormCheckBoxControlState::CFormActionGetFormCheckBoxControlState() { InitDeclaredProperties(); }

CFormActionGetFormCheckBoxControlState::~CFormActionGetFormCheckBoxControlState() { ReleaseDeclaredProperties(); }

void CFormActionGetFormCheckBoxControlState::DeclareProperties(CPropertyDeclarer<CFormActionGetFormCheckBoxControlState>& d)
{
    d.String("Name Of Form Check Box Control", &CFormActionGetFormCheckBoxControlState::m_ControlName, "").Listed();
}

bool CFormActionGetFormCheckBoxControlState::Execute()
{
    auto* control = FindFormControlOfClass<CFormCheckBoxControl>(m_ControlName);
    // False has two meanings, an unchecked box and a box that was not found, and the caller cannot
    // tell them apart. State 0 gives false, state 1 gives true, and a misspelt name gives false.
    // The null test must stay first, as it guards the GetState call.
    return control && control->GetState() != 0;
}

// Descriptors.

CClassDescriptor* CFormActionSwitchPage::GetStaticDescriptor()
{
    // The template arguments give the class and its base, and the string gives its name. All three
    // are written by hand in each of these functions, so a copied one needs every part changed.
    return DescribeFormClass<CFormActionSwitchPage, CFormAction>("CFormActionSwitchPage");
}
CClassDescriptor* CFormActionBackToPreviousPage::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionBackToPreviousPage, CFormAction>("CFormActionBackToPreviousPage");
}
CClassDescriptor* CFormActionLoadNewForm::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionLoadNewForm, CFormAction>("CFormActionLoadNewForm");
}
CClassDescriptor* CFormActionSetTextInFormStaticControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionSetTextInFormStaticControl, CFormAction>("CFormActionSetTextInFormStaticControl");
}
CClassDescriptor* CFormActionRestoreDefaultTextInFormStaticControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionRestoreDefaultTextInFormStaticControl, CFormAction>(
        "CFormActionRestoreDefaultTextInFormStaticControl");
}
CClassDescriptor* CFormActionClearFormEditControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionClearFormEditControl, CFormAction>("CFormActionClearFormEditControl");
}
CClassDescriptor* CFormActionSetFormCheckBoxControlState::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionSetFormCheckBoxControlState, CFormAction>("CFormActionSetFormCheckBoxControlState");
}
CClassDescriptor* CFormActionGetFormCheckBoxControlState::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionGetFormCheckBoxControlState, CFormAction>("CFormActionGetFormCheckBoxControlState");
}

// One registrar for each class, built during static initialisation; a new action needs its own
// line here. C++ does not fix the order of this between source files, so GetStaticDescriptor must
// not rely on another file's static objects being ready.
static CClassRegistrar s_SwitchPageRegistrar(CFormActionSwitchPage::GetStaticDescriptor());
static CClassRegistrar s_BackRegistrar(CFormActionBackToPreviousPage::GetStaticDescriptor());
static CClassRegistrar s_LoadNewFormRegistrar(CFormActionLoadNewForm::GetStaticDescriptor());
static CClassRegistrar s_SetTextRegistrar(CFormActionSetTextInFormStaticControl::GetStaticDescriptor());
static CClassRegistrar s_RestoreTextRegistrar(CFormActionRestoreDefaultTextInFormStaticControl::GetStaticDescriptor());
static CClassRegistrar s_ClearEditRegistrar(CFormActionClearFormEditControl::GetStaticDescriptor());
static CClassRegistrar s_SetCheckRegistrar(CFormActionSetFormCheckBoxControlState::GetStaticDescriptor());
static CClassRegistrar s_GetCheckRegistrar(CFormActionGetFormCheckBoxControlState::GetStaticDescriptor());
