#include "forms/ProgressBarActions.h"

#include "forms/FormClass.h"
#include "forms/FormControl.h"
#include "forms/FormHostWindow.h"
#include "objects/classes/ClassRegistry.h"

namespace {

// The current form's progress control of that name; null for an empty name, no such
// control or a control that counts no steps.
CFormProgressSteps* FindProgressControl(const CStr& name)
{
    if (name.IsEmpty())
        return nullptr;
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    return dynamic_cast<CFormProgressSteps*>(host ? host->FindControl(name) : nullptr);
}

} // namespace

CFormActionTickProgressBarForm::CFormActionTickProgressBarForm() { InitDeclaredProperties(); }

CFormActionTickProgressBarForm::~CFormActionTickProgressBarForm() { ReleaseDeclaredProperties(); }

void CFormActionTickProgressBarForm::DeclareProperties(CPropertyDeclarer<CFormActionTickProgressBarForm>& d)
{
    d.String("Name Of Progress Bar Form Control", &CFormActionTickProgressBarForm::m_ControlName, "", "The progress bar to advance by one step").Listed();
}

bool CFormActionTickProgressBarForm::Execute()
{
    CFormProgressSteps* control = FindProgressControl(m_ControlName);
    if (!control)
        return false;
    control->Tick();
    return true;
}

CFormActionResetProgressBarForm::CFormActionResetProgressBarForm() { InitDeclaredProperties(); }

CFormActionResetProgressBarForm::~CFormActionResetProgressBarForm() { ReleaseDeclaredProperties(); }

void CFormActionResetProgressBarForm::DeclareProperties(CPropertyDeclarer<CFormActionResetProgressBarForm>& d)
{
    d.String("Name Of Progress Bar Form Control", &CFormActionResetProgressBarForm::m_ControlName, "", "The progress bar to set back to 0").Listed();
}

bool CFormActionResetProgressBarForm::Execute()
{
    CFormProgressSteps* control = FindProgressControl(m_ControlName);
    if (!control)
        return false;
    control->Reset();
    return true;
}

CClassDescriptor* CFormActionTickProgressBarForm::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionTickProgressBarForm, CFormAction>("CFormActionTickProgressBarForm");
}

CClassDescriptor* CFormActionResetProgressBarForm::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionResetProgressBarForm, CFormAction>("CFormActionResetProgressBarForm");
}

static CClassRegistrar s_TickRegistrar(CFormActionTickProgressBarForm::GetStaticDescriptor());
static CClassRegistrar s_ResetRegistrar(CFormActionResetProgressBarForm::GetStaticDescriptor());
