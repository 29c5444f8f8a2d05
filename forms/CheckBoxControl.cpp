/*
 * Shows a two-state box on a form page and keeps its state in the control, not only in the window.
 * EndLoad seeds m_CurrentState from the loaded default; clicks and SetState change it from then
 * on. Both of those end in Layout, which pushes state and caption into the window and does nothing
 * while there is none. CreateControlWindow therefore stores m_pWindow before it calls Layout.
 */
#include "forms/CheckBoxControl.h"

#include "forms/FormClass.h"
#include "objects/classes/ClassRegistry.h"
#include "runtime/messages/Callback.h"
#include "windows/Bevel.h"
#include "windows/CheckBox.h"

using CCheckCtl = CFormCheckBoxControl;

CFormCheckBoxControl::CFormCheckBoxControl() { InitDeclaredProperties(); }

CFormCheckBoxControl::~CFormCheckBoxControl() { ReleaseDeclaredProperties(); }

void CFormCheckBoxControl::DeclareProperties(CPropertyDeclarer<CFormCheckBoxControl>& d)
{
    d.String("Default Label",   &CCheckCtl::m_DefaultLabel,   "",   "The caption").Listed();
    d.String("UnChecked Label", &CCheckCtl::m_UnCheckedLabel, "",   "If this isn't empty, the CheckBox will display this when not checked").Listed();
    d.Byte  ("Default State",   &CCheckCtl::m_DefaultState,   true, "Checked at the start").Listed();
}

void CFormCheckBoxControl::EndLoad(CReferenceReceiver* receiver)
{
    CFormControl::EndLoad(receiver);
    // The load has filled m_DefaultState by now; a state set before this point is overwritten.
    m_CurrentState = m_DefaultState;
}

CJWindow* CFormCheckBoxControl::CreateControlWindow(CJWindow*, CJWindow* container)
{
    auto* window = new CJCheckBox(container, m_DefaultLabel.ToNarrowText().GetText(), nullptr);
    window->SetBoxBevelStyle(kBevelBlackSides);
    window->SetLineRGB(0, 0, 0);
    container->AddChild(window, kPlaceTopLeftSpaced, nullptr, m_ControlPosition.m_First, m_ControlPosition.m_Second,
                        kPlacePixels);
    // The callback refers to this control by pointer, so the control has to outlive the window's
    // clicks.
    window->SetCommand(new CMemberCallback<CFormCheckBoxControl>(this, &CFormCheckBoxControl::OnClicked));
    m_pWindow = window;
    Layout();
    return window;
}

int32_t CFormCheckBoxControl::OnClicked()
{
    if (!m_pWindow)
        return 0;
    // Any non-zero answer becomes 1. Layout follows because the caption can differ between the two
    // states.
    m_CurrentState = m_pWindow->IsChecked() != 0 ? 1 : 0;
    Layout();
    return 1;
}

void CFormCheckBoxControl::DestroyControlWindow() { DestroyControlWindowDefault(m_pWindow); }

void CFormCheckBoxControl::ReplaceText(const CStr& name, const CStr& value)
{
    ReplaceTokenInText(m_DefaultLabel, name, value);
    ReplaceTokenInText(m_UnCheckedLabel, name, value);
    CFormControl::ReplaceText(name, value);
}

CStr CFormCheckBoxControl::GetLabel() const
{
    // With "On" as default and "Off" as unchecked label, state 0 gives "Off" and state 1 gives
    // "On"; an empty unchecked label gives "On" for both. The label is a copy, so decoding leaves
    // the stored text as authored.
    CStr label = !m_CurrentState && m_UnCheckedLabel.IsNotEmpty() ? m_UnCheckedLabel : m_DefaultLabel;
    DecodeTextEscapes(label);
    return label;
}

void CFormCheckBoxControl::Layout()
{
    if (!m_pWindow)
        return;
    m_pWindow->SetChecked(m_CurrentState);
    m_pWindow->SetCaption(GetLabel().ToNarrowText().GetText());
    PlaceWindow(m_pWindow);
}

void CFormCheckBoxControl::SetState(uint8_t state)
{
    m_CurrentState = state;
    Layout();
}

CClassDescriptor* CFormCheckBoxControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormCheckBoxControl, CFormControl>("CFormCheckBoxControl");
}

static CClassRegistrar s_Registrar(CFormCheckBoxControl::GetStaticDescriptor());
