/*
 * Lets the user type a text and keeps it in m_CurrentText across the life of several windows.
 * EndLoad fills that text from the default, and Layout writes it to the window. GetText and
 * DestroyControlWindow read the caption back. m_DefaultText is left with its escapes undecoded, so
 * the two texts can differ even before anything is typed.
 */
#include "forms/EditControl.h"

#include "forms/FormClass.h"
#include "objects/classes/ClassRegistry.h"
#include "windows/Bevel.h"
#include "windows/EditBox.h"

using CEditCtl = CFormEditControl;

namespace {

// Works on a copy because DecodeTextEscapes changes its argument in place.
CStr DecodedText(const CStr& text)
{
    CStr decoded(text);
    DecodeTextEscapes(decoded);
    return decoded;
}

} // namespace

CFormEditControl::CFormEditControl() { InitDeclaredProperties(); }

CFormEditControl::~CFormEditControl() { ReleaseDeclaredProperties(); }

void CFormEditControl::DeclareProperties(CPropertyDeclarer<CFormEditControl>& d)
{
    d.Int   ("Control Width", &CEditCtl::m_ControlWidth, 30, {0, 99999}, "This is the width of the edit box.").Listed();
    d.Byte  ("Is Editable",   &CEditCtl::m_IsEditable,   true,           "The user may type into it").Listed();
    d.String("Default Text",  &CEditCtl::m_DefaultText,  "",             "The text it starts with").Listed();
}

void CFormEditControl::EndLoad(CReferenceReceiver* receiver)
{
    CFormControl::EndLoad(receiver);
    m_CurrentText = DecodedText(m_DefaultText);
}

CJWindow* CFormEditControl::CreateControlWindow(CJWindow*, CJWindow* container)
{
    auto* window = new CJEditBox(container, m_CurrentText.ToNarrowText().GetText());
    window->SetBevelStyle(kBevelNone);
    container->AddChild(window, kPlaceTopLeftSpaced, nullptr, m_ControlPosition.m_First, m_ControlPosition.m_Second,
                        kPlacePixels);
    // Has to be set before Layout, which returns at once while the pointer is null.
    m_pWindow = window;
    Layout();
    return window;
}

void CFormEditControl::DestroyControlWindow()
{
    // The caption is read first, as the typed text would be lost with the window.
    if (m_pWindow)
        m_CurrentText = m_pWindow->GetCaptionString();
    DestroyControlWindowDefault(m_pWindow);
}

void CFormEditControl::ReplaceText(const CStr& name, const CStr& value)
{
    // The current text is a separate copy made by EndLoad, so replacing the token in the default
    // alone would not reach it.
    ReplaceTokenInText(m_CurrentText, name, value);
    ReplaceTokenInText(m_DefaultText, name, value);
    CFormControl::ReplaceText(name, value);
}

void CFormEditControl::Layout()
{
    if (!m_pWindow)
        return;
    const int32_t width = ScaledWidth(m_ControlWidth);
    // The width only grows: 30 units at scale 2 ask for 60 pixels, so a 50 pixel window becomes 60
    // and an 80 pixel one stays.
    if (m_pWindow->GetWidth() < width)
        m_pWindow->SetWidth(width);
    // Wide text travels through the caption setter in its "UNICODE-HEX<...>" form.
    m_pWindow->SetCaption(m_CurrentText.ToNarrowText().GetText());
    m_pWindow->SetEditable(m_IsEditable != 0);
    // Comes last because centred and right-aligned placement depends on the width set above.
    PlaceWindow(m_pWindow);
}

CStr CFormEditControl::GetText()
{
    if (m_pWindow)
        m_CurrentText = m_pWindow->GetCaptionString();
    return m_CurrentText;
}

void CFormEditControl::SetText(const CStr& text)
{
    // Taken as it is: escapes are decoded only for the default text, in EndLoad.
    m_CurrentText = text;
    Layout();
}

CClassDescriptor* CFormEditControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormEditControl, CFormControl>("CFormEditControl");
}

static CClassRegistrar s_Registrar(CFormEditControl::GetStaticDescriptor());
