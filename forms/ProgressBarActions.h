#pragma once

#include "forms/FormAction.h"
#include "runtime/strings/Str.h"

// A form control that counts progress steps, as the progress bar control does: Reset
// sets the count to 0 and Tick adds one, each followed by the control's Layout.
class CFormProgressSteps
{
public:
    virtual ~CFormProgressSteps() = default;
    virtual void Reset() = 0;
    virtual void Tick() = 0;
};

// Adds one step to the progress control named "Name Of Progress Bar Form Control".
class CFormActionTickProgressBarForm : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionTickProgressBarForm);

public:
    CFormActionTickProgressBarForm();
    ~CFormActionTickProgressBarForm() override;

    bool Execute() override;

    CStr m_ControlName;
};

// Sets the progress control named "Name Of Progress Bar Form Control" back to 0.
class CFormActionResetProgressBarForm : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionResetProgressBarForm);

public:
    CFormActionResetProgressBarForm();
    ~CFormActionResetProgressBarForm() override;

    bool Execute() override;

    CStr m_ControlName;
};
