#pragma once

#include "forms/FormAction.h"
#include "forms/FormControl.h"

#include <cstdint>

class CJFramedWindow;

// A page, or a framed panel inside one: a framed window that never moves, filling the
// container without frame or caption when it is full screen. The host runs its enter, exit and Escape
// actions and opens it over the current page when it is modal.
class CFormFrameControl : public CFormControl
{
    ZM_DECLARE_CLASS(CFormFrameControl);

public:
    CFormFrameControl();
    ~CFormFrameControl() override;

    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    void DestroyControlWindow() override;
    // "Text" and the three actions, then the children.
    void ReplaceText(const CStr& name, const CStr& value) override;

    CJFramedWindow* GetWindow() const { return m_pWindow; }

    CStr m_Text;
    uint8_t m_FullScreen;
    int32_t m_Width;
    int32_t m_Height;
    CFormActionPtr m_pEnterAction;
    CFormActionPtr m_pExitAction;
    CFormActionPtr m_pEscapeKeyAction;
    uint8_t m_IsModalWindow;

private:
    CJFramedWindow* m_pWindow = nullptr;
};
