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
    // when wider; placed by the position method. The text keeps to its container: the
    // lines that would reach past its bottom are left out, the last one shown ending
    // in "...".
    void Layout() override;

    void SetText(const CStr& text);
    void RestoreDefaultText() { SetText(m_Text); }
    const CStr& GetCurrentText() const { return m_CurrentText; }
    CJStaticText* GetWindow() const { return m_pWindow; }

    CStr m_Text;
    int32_t m_WrapWidth;
    uint8_t m_UseFingerCursor;

private:
    // The height the window may take in its container, from where it is placed down to
    // the container's bottom (a centred window as far up as down), at least one line;
    // -1 for no bound.
    int32_t RoomInContainer() const;

    CStr m_CurrentText;
    CJStaticText* m_pWindow = nullptr;
};
