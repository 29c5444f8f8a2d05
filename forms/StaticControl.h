#pragma once

#include "forms/FormControl.h"

#include <cstdint>

class CJStaticText;
class CReferenceReceiver;

// A text. Its current text starts as "Text" when the control has been read and is
// changed by SetText; it survives its page being left and shown again.
class CFormStaticControl : public CFormControl
{
    ZM_DECLARE_CLASS(CFormStaticControl);

public:
    CFormStaticControl();
    ~CFormStaticControl() override;

    void EndLoad(CReferenceReceiver* receiver) override;
    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    void DestroyControlWindow() override;
    // The current text and "Text", then the children. A shown window is not refreshed:
    // tokens are applied before pages are shown.
    void ReplaceText(const CStr& name, const CStr& value) override;
    // The escapes decoded; the natural width, or word-wrapped at the scaled wrap width
    // when wider; placed by the position method.
    void Layout() override;

    void SetText(const CStr& text);
    void RestoreDefaultText() { SetText(m_Text); }
    const CStr& GetCurrentText() const { return m_CurrentText; }
    CJStaticText* GetWindow() const { return m_pWindow; }

    CStr m_Text;
    int32_t m_WrapWidth;
    uint8_t m_UseFingerCursor;

private:
    CStr m_CurrentText;
    CJStaticText* m_pWindow = nullptr;
};
