/*
 * Implements a form's push button, which keeps authored actions apart from the current ones its
 * window runs. Loading copies the authored pointers to the current ones, and CreateControlWindow
 * wraps those in callbacks. SetAction can then replace the click action until DestroyControlWindow
 * restores the authored set. Caption and size changes go through Layout, which does nothing while
 * there is no window.
 */
#include "forms/ButtonControl.h"

#include "forms/FormClass.h"
#include "objects/classes/ClassRegistry.h"
#include "runtime/messages/Callback.h"
#include "windows/Button.h"

using CButtonCtl = CFormButtonControl;

CCallback* NewActionCallback(CFormAction* action)
{
    // Each call allocates a new callback. It carries the action as a plain integer, so the action
    // must outlive it.
    return action ? new CFunctionCallback(ExecuteFormAction, reinterpret_cast<intptr_t>(action)) : nullptr;
}

// The width and finger cursor fields have no initialiser in the class; their starting values come
// from the defaults in DeclareProperties.
CFormButtonControl::CFormButtonControl() { InitDeclaredProperties(); }

CFormButtonControl::~CFormButtonControl() { ReleaseDeclaredProperties(); }

void CFormButtonControl::DeclareProperties(CPropertyDeclarer<CFormButtonControl>& d)
{
    d.String("Button Text",       &CButtonCtl::m_ButtonText,      "",             "The caption").Listed();
    d.Object("Action",            &CButtonCtl::m_pAction,         nullptr,        "Run on a click").Listed();
    d.Object("Hover Action",      &CButtonCtl::m_pHoverAction,    nullptr,        "Run when the pointer enters the button").Listed();
    d.Object("Hover Off Action",  &CButtonCtl::m_pHoverOffAction, nullptr,        "Run when the pointer leaves the button").Listed();
    d.Int   ("Width",             &CButtonCtl::m_Width,           0, {0, 99999},  "Minimum width; 0 is the caption's width").Listed();
    d.Byte  ("Use Finger Cursor", &CButtonCtl::m_UseFingerCursor, false,          "The finger cursor over the button").Listed();
}

void CFormButtonControl::EndLoad(CReferenceReceiver* receiver)
{
    CFormControl::EndLoad(receiver);
    // Until this runs the current pointers are null, and a window would get no callbacks.
    RestoreAuthoredActions();
}

void CFormButtonControl::RestoreAuthoredActions()
{
    m_pCurrentAction = m_pAction.Get();
    m_pCurrentHoverAction = m_pHoverAction.Get();
    m_pCurrentHoverOffAction = m_pHoverOffAction.Get();
}

CJWindow* CFormButtonControl::CreateControlWindow(CJWindow* themeParent, CJWindow* container)
{
    auto* window = new CJButton(themeParent, m_ButtonText, nullptr);
    window->SetAlignment(1);
    window->SetFingerCursor(m_UseFingerCursor != 0);
    // A button without an action gets no callback at all; the hover pair below follows the same
    // rule.
    if (m_pCurrentAction)
        window->SetCommand(NewActionCallback(m_pCurrentAction));
    if (m_pCurrentHoverAction)
        window->SetHoverCallback(NewActionCallback(m_pCurrentHoverAction));
    if (m_pCurrentHoverOffAction)
        window->SetLeaveCallback(NewActionCallback(m_pCurrentHoverOffAction));
    container->AddChild(window, kPlaceTopLeftSpaced, nullptr, m_ControlPosition.m_First, m_ControlPosition.m_Second,
                        kPlacePixels);
    // Must be set before Layout, which returns at once on a null window.
    m_pWindow = window;
    Layout();
    return window;
}

void CFormButtonControl::DestroyControlWindow()
{
    DestroyControlWindowDefault(m_pWindow);
    // Only the action pointers go back; this step leaves a caption set by SetText as it is.
    RestoreAuthoredActions();
}

void CFormButtonControl::ReplaceText(const CStr& name, const CStr& value)
{
    ReplaceTokenInText(m_ButtonText, name, value);
    // Works on the current actions, so one put in by SetAction is the one that gets the
    // replacement.
    ReplaceTokenInAction(m_pCurrentAction, name, value);
    ReplaceTokenInAction(m_pCurrentHoverAction, name, value);
    ReplaceTokenInAction(m_pCurrentHoverOffAction, name, value);
    CFormControl::ReplaceText(name, value);
}

void CFormButtonControl::Layout()
{
    if (!m_pWindow)
        return;
    // The narrow text is a temporary that lives until the end of this statement, long enough for
    // the call.
    m_pWindow->SetCaption(m_ButtonText.ToNarrowText().GetText());
    m_pWindow->FitToCaption();
    // The caption must be fitted first, as its width is the lower bound. With a scaled width of
    // 120, a 90-pixel caption gives 120 and a 150-pixel one stays at 150.
    if (m_Width > 0) {
        const int32_t width = ScaledWidth(m_Width);
        if (m_pWindow->GetWidth() < width)
            m_pWindow->SetWidth(width);
    }
    PlaceWindow(m_pWindow);
}

void CFormButtonControl::SetText(const CStr& text)
{
    // Without a window the text is just kept, and CreateControlWindow uses it later.
    m_ButtonText = text;
    Layout();
}

void CFormButtonControl::SetAction(CFormAction* action)
{
    if (!action)
        return;
    // Stored even without a window, so that the next one created runs this action.
    m_pCurrentAction = action;
    if (m_pWindow)
        m_pWindow->SetCommand(NewActionCallback(action));
}

CClassDescriptor* CFormButtonControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormButtonControl, CFormControl>("CFormButtonControl");
}

// Constructed during static initialisation, handing over the class descriptor without any explicit
// call.
static CClassRegistrar s_Registrar(CFormButtonControl::GetStaticDescriptor());
