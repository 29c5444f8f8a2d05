#pragma once

#include "forms/FormControl.h"

#include <cstdint>

class CJCheckBox;
class CReferenceReceiver;

// A check box. Its state starts as "Default State" and follows every click, so it
// survives its page being left and shown again. While clear it shows "UnChecked
// Label" when that is set, else "Default Label".
class CFormCheckBoxControl : public CFormControl
{
    ZM_DECLARE_CLASS(CFormCheckBoxControl);

public:
    CFormCheckBoxControl();
    ~CFormCheckBoxControl() override;

    void EndLoad(CReferenceReceiver* receiver) override;
    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    void DestroyControlWindow() override;
    // "Default Label" and "UnChecked Label", then the children.
    void ReplaceText(const CStr& name, const CStr& value) override;
    // The state, the label for it, the position.
    void Layout() override;

    uint8_t GetState() const { return m_CurrentState; }
    void SetState(uint8_t state);
    // The label for the current state, escapes decoded.
    CStr GetLabel() const;
    CJCheckBox* GetWindow() const { return m_pWindow; }

    CStr m_DefaultLabel;
    CStr m_UnCheckedLabel;
    uint8_t m_DefaultState;

private:
    // The window's command: the state follows the box.
    int32_t OnClicked();

    uint8_t m_CurrentState = 0;
    CJCheckBox* m_pWindow = nullptr;
};
