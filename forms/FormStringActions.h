#pragma once

#include "forms/FormAction.h"
#include "objects/properties/ObjectArrayProperty.h"

#include <cstdint>

// Actions that build the form host's form string, the body an order form posts:
// clear it, append raw text, or append a field "name=value" (form-encoded, after "&"
// when the string is not empty) whose value comes from an edit box, a choice box, a
// check box or the action itself. A field's control that is missing (or of another
// class) gives the field an empty value, so the server always gets every field. A
// field that does not encode fails the action and leaves the string as it was; so
// does every action while there is no form host.

class CFormActionClearFormString : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionClearFormString);

public:
    CFormActionClearFormString();
    ~CFormActionClearFormString() override;
    bool Execute() override;
};

// "String" as it is: no separator, no encoding.
class CFormActionAppendFormString : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionAppendFormString);

public:
    CFormActionAppendFormString();
    ~CFormActionAppendFormString() override;
    bool Execute() override;

    CStr m_String;
};

// The edit box's text as it is; false when there is no such edit box.
class CFormActionAppendFormStringFromEditControl : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionAppendFormStringFromEditControl);

public:
    CFormActionAppendFormStringFromEditControl();
    ~CFormActionAppendFormStringFromEditControl() override;
    bool Execute() override;

    CStr m_EditControlName;
};

class CFormActionAppendFormStringFromEditControlAsWebForm : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionAppendFormStringFromEditControlAsWebForm);

public:
    CFormActionAppendFormStringFromEditControlAsWebForm();
    ~CFormActionAppendFormStringFromEditControlAsWebForm() override;
    bool Execute() override;

    CStr m_FieldName;
    CStr m_EditControlName;
};

// The form value of one choice-box entry.
class CFormSelectionString : public CObject
{
    ZM_DECLARE_CLASS(CFormSelectionString);

public:
    CFormSelectionString();
    ~CFormSelectionString() override;

    CStr m_SelectionString;
};

// Entry i of "Form Strings" is sent for entry i of the choice box; a selection beyond
// them (or none, -1) sends the last one.
class CFormActionAppendFormStringFromChoiceBoxControlAsWebForm : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionAppendFormStringFromChoiceBoxControlAsWebForm);

public:
    CFormActionAppendFormStringFromChoiceBoxControlAsWebForm();
    ~CFormActionAppendFormStringFromChoiceBoxControlAsWebForm() override;
    bool Execute() override;

    CStr m_FieldName;
    CStr m_ChoiceBoxControlName;
    CObjectArray<CFormSelectionString> m_SelectionStrings;
};

class CFormActionAppendFormStringFromCheckBoxControlAsWebForm : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionAppendFormStringFromCheckBoxControlAsWebForm);

public:
    CFormActionAppendFormStringFromCheckBoxControlAsWebForm();
    ~CFormActionAppendFormStringFromCheckBoxControlAsWebForm() override;
    bool Execute() override;

    CStr m_FieldName;
    CStr m_CheckBoxControlName;
    CStr m_CheckedString;
    CStr m_UnCheckedString;
};

class CFormActionAppendFormStringNameValuePairAsWebForm : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionAppendFormStringNameValuePairAsWebForm);

public:
    CFormActionAppendFormStringNameValuePairAsWebForm();
    ~CFormActionAppendFormStringNameValuePairAsWebForm() override;
    bool Execute() override;

    CStr m_FieldName;
    CStr m_FieldValue;
};

// Opens "URL" in the user's browser through the platform launcher. Only "http://"
// and "https://" addresses of printable ASCII leave the process; any other fails the
// action. A browser that does not start is not the action's failure; it gets one
// debugger-output line. Tokens are replaced in the URL.
class CFormActionLaunchWebBrowser : public CFormAction
{
    ZM_DECLARE_CLASS(CFormActionLaunchWebBrowser);

public:
    CFormActionLaunchWebBrowser();
    ~CFormActionLaunchWebBrowser() override;
    void ReplaceText(const CStr& name, const CStr& value) override;
    bool Execute() override;

    CStr m_Url;
};
