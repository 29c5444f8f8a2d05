/*
 * Two form actions that find a progress bar control by name and advance it by one step or set it
 * back to 0. The control is looked up at every run, so an action keeps nothing but the authored
 * name. When the lookup finds no progress bar of that name the action gives false and changes
 * nothing; otherwise the control updates its count and its window, and the action gives true.
 */
#include "forms/ProgressBarActions.h"

#include "forms/FormClass.h"
#include "forms/NamedControl.h"
#include "forms/ProgressBarControl.h"
#include "objects/classes/ClassRegistry.h"

CFormActionTickProgressBarForm::CFormActionTickProgressBarForm() { InitDeclaredProperties(); }

CFormActionTickProgressBarForm::~CFormActionTickProgressBarForm() { ReleaseDeclaredProperties(); }

void CFormActionTickProgressBarForm::DeclareProperties(CPropertyDeclarer<CFormActionTickProgressBarForm>& d)
{
    d.String("Name Of Progress Bar Form Control", &CFormActionTickProgressBarForm::m_ControlName, "", "The progress bar to advance by one step").Listed();
}

bool CFormActionTickProgressBarForm::Execute()
{
    CFormProgressBarControl* control = FindFormControlOfClass<CFormProgressBarControl>(m_ControlName);
    if (!control)
        return false;
    // The result does not tell whether the count moved: at the top of its range Tick leaves it as
    // it is, and the action still succeeds.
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
    CFormProgressBarControl* control = FindFormControlOfClass<CFormProgressBarControl>(m_ControlName);
    if (!control)
        return false;
    // Works without a shown window too: the count becomes 0 and the next window built starts from
    // it.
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
