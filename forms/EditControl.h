#pragma once

#include "forms/FormControl.h"

#include <cstdint>

class CJEditBox;
class CReferenceReceiver;

// A one-line edit box. Its current text starts as "Default Text" with the escapes
// decoded, once: what the user types is kept as typed, so a typed "\n" stays a
// backslash and an n. The text is copied back from the window when it goes, so it
// survives its page being left and shown again.
class CFormEditControl : public CFormControl
{
    ZM_DECLARE_CLASS(CFormEditControl);

public:
    CFormEditControl();
    ~CFormEditControl() override;

    void EndLoad(CReferenceReceiver* receiver) override;
    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    void DestroyControlWindow() override;
    // The current text and "Default Text", then the children.
    void ReplaceText(const CStr& name, const CStr& value) override;
    // The scaled "Control Width" when wider, the text, the editable flag, the position.
    void Layout() override;

    // The window's text while it is shown, else the current text.
    CStr GetText();
    void SetText(const CStr& text);
    CJEditBox* GetWindow() const { return m_pWindow; }

    int32_t m_ControlWidth;
    uint8_t m_IsEditable;
    CStr m_DefaultText;

private:
    CStr m_CurrentText;
    CJEditBox* m_pWindow = nullptr;
};
