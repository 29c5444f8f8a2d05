#pragma once

#include "forms/FormAction.h"

#include <cstdint>

// Actions that move between pages and forms, and that set or read the state of one
// named control of the current form. A control name that is empty, unknown or names a
// control of another class fails the action and changes nothing.

// Shows the page (the form's first page when no page has that name). False only for
// an empty name.
class CFormActionSwitchPage : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionSwitchPage);

public:
    CFormActionSwitchPage();
    ~CFormActionSwitchPage() override;
    bool Execute() override;

    CStr m_PageToSwitchTo;
};

// Closes the modal page, else returns to the page shown before. Always true.
class CFormActionBackToPreviousPage : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionBackToPreviousPage);

public:
    CFormActionBackToPreviousPage();
    ~CFormActionBackToPreviousPage() override;
    bool Execute() override;
};

// Closes the shown pages and loads the form, showing its first page.
class CFormActionLoadNewForm : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionLoadNewForm);

public:
    CFormActionLoadNewForm();
    ~CFormActionLoadNewForm() override;
    bool Execute() override;

    CStr m_FormToLoad;
};

class CFormActionSetTextInFormStaticControl : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionSetTextInFormStaticControl);

public:
    CFormActionSetTextInFormStaticControl();
    ~CFormActionSetTextInFormStaticControl() override;
    bool Execute() override;

    CStr m_ControlName;
    CStr m_Text;
};

class CFormActionRestoreDefaultTextInFormStaticControl : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionRestoreDefaultTextInFormStaticControl);

public:
    CFormActionRestoreDefaultTextInFormStaticControl();
    ~CFormActionRestoreDefaultTextInFormStaticControl() override;
    bool Execute() override;

    CStr m_ControlName;
};

class CFormActionClearFormEditControl : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionClearFormEditControl);

public:
    CFormActionClearFormEditControl();
    ~CFormActionClearFormEditControl() override;
    bool Execute() override;

    CStr m_ControlName;
};

class CFormActionSetFormCheckBoxControlState : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionSetFormCheckBoxControlState);

public:
    CFormActionSetFormCheckBoxControlState();
    ~CFormActionSetFormCheckBoxControlState() override;
    bool Execute() override;

    CStr m_ControlName;
    uint8_t m_NewState;
};

// True when the box is checked: the condition of an If.
class CFormActionGetFormCheckBoxControlState : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionGetFormCheckBoxControlState);

public:
    CFormActionGetFormCheckBoxControlState();
    ~CFormActionGetFormCheckBoxControlState() override;
    bool Execute() override;

    CStr m_ControlName;
};
