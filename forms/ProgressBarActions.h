#pragma once

#include "forms/FormAction.h"
#include "runtime/strings/Str.h"

// Adds one step to the progress bar control named "Name Of Progress Bar Form Control".
class CFormActionTickProgressBarForm : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionTickProgressBarForm);

public:
    CFormActionTickProgressBarForm();
    ~CFormActionTickProgressBarForm() override;

    bool Execute() override;

    CStr m_ControlName;
};

// Sets the progress bar control named "Name Of Progress Bar Form Control" back to 0.
class CFormActionResetProgressBarForm : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionResetProgressBarForm);

public:
    CFormActionResetProgressBarForm();
    ~CFormActionResetProgressBarForm() override;

    bool Execute() override;

    CStr m_ControlName;
};
