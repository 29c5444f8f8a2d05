#pragma once

#include "forms/FormAction.h"
#include "forms/FormControl.h"

#include <cstdint>

class CCallback;
class CJButton;
class CReferenceReceiver;

// A callback that runs the action (not owned) when a window calls it; null for a null
// action.
CCallback* NewActionCallback(CFormAction* action);

// A push button that runs an action when clicked and, when set, others when the
// pointer enters and leaves it. SetAction may put another click action on a shown
// button for as long as its window lives; the authored actions come back when the
// window goes.
class CFormButtonControl : public CFormControl
{
    ZM_DECLARE_CLASS(CFormButtonControl);

public:
    CFormButtonControl();
    ~CFormButtonControl() override;

    void EndLoad(CReferenceReceiver* receiver) override;
    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    void DestroyControlWindow() override;
    // "Button Text" and the three current actions, then the children.
    void ReplaceText(const CStr& name, const CStr& value) override;
    // The caption, the caption's width or the scaled "Width" when wider, the position.
    void Layout() override;

    void SetText(const CStr& text);
    // A null action does nothing.
    void SetAction(CFormAction* action);
    CFormAction* GetCurrentAction() const { return m_pCurrentAction; }
    CJButton* GetWindow() const { return m_pWindow; }

    CStr m_ButtonText;
    CFormActionPtr m_pAction;
    CFormActionPtr m_pHoverAction;
    CFormActionPtr m_pHoverOffAction;
    int32_t m_Width;
    uint8_t m_UseFingerCursor;

private:
    void RestoreAuthoredActions();

    CJButton* m_pWindow = nullptr;
    CFormAction* m_pCurrentAction = nullptr;
    CFormAction* m_pCurrentHoverAction = nullptr;
    CFormAction* m_pCurrentHoverOffAction = nullptr;
};
