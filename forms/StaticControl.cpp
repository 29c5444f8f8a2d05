#include "forms/StaticControl.h"

#include "forms/FormClass.h"
#include "graphics/text/Font.h"
#include "objects/classes/ClassRegistry.h"
#include "windows/StaticText.h"

#include <algorithm>

using CStatic = CFormStaticControl;

CFormStaticControl::CFormStaticControl() { InitDeclaredProperties(); }

CFormStaticControl::~CFormStaticControl() { ReleaseDeclaredProperties(); }

void CFormStaticControl::DeclareProperties(CPropertyDeclarer<CFormStaticControl>& d)
{
    d.String("Text",              &CStatic::m_Text,            "",             "The authored text (the default text)").Listed();
    d.Int   ("Wrap Width",        &CStatic::m_WrapWidth,       64, {0, 99999}, "Width beyond which the text is word-wrapped").Listed();
    d.Byte  ("Use Finger Cursor", &CStatic::m_UseFingerCursor, false,          "The finger cursor over the text").Listed();
}

void CFormStaticControl::EndLoad(CReferenceReceiver* receiver)
{
    CFormControl::EndLoad(receiver);
    m_CurrentText = m_Text;
}

CJWindow* CFormStaticControl::CreateControlWindow(CJWindow* themeParent, CJWindow* container)
{
    auto* window = new CJStaticText(themeParent, m_CurrentText.GetText());
    window->SetBevelUnits(2);
    window->SetPlacementFlags(window->GetPlacementFlags() | kPlaceNoGrow);
    window->SetFingerCursor(m_UseFingerCursor != 0);
    container->AddChild(window, kPlaceTopLeftSpaced, nullptr, m_ControlPosition.m_First, m_ControlPosition.m_Second,
                        kPlacePixels);
    m_pWindow = window;
    Layout();
    return window;
}

void CFormStaticControl::DestroyControlWindow() { DestroyControlWindowDefault(m_pWindow); }

void CFormStaticControl::ReplaceText(const CStr& name, const CStr& value)
{
    ReplaceTokenInText(m_CurrentText, name, value);
    ReplaceTokenInText(m_Text, name, value);
    CFormControl::ReplaceText(name, value);
}

void CFormStaticControl::Layout()
{
    if (!m_pWindow)
        return;
    const int32_t wrapWidth = ScaledWidth(m_WrapWidth);
    CStr text(m_CurrentText);
    DecodeTextEscapes(text);
    m_pWindow->SetWidth(0);
    m_pWindow->SetCaption(text.GetText());
    CFont* font = m_pWindow->GetFont();
    if (font && m_pWindow->GetWidth() > wrapWidth) {
        const uint32_t width = wrapWidth > 0 ? uint32_t(wrapWidth) : 0;
        const int32_t layoutHeight = font->GetLayoutHeightSz(text.GetText(), width, 2, 0, 0, 0, 0, 0, 0);
        // The window draws the wrapped lines inside its bevel: it gets at least the
        // height it takes for them, so the last line is not cut off.
        m_pWindow->SetCaption(font->WrapToString(text, width).GetText());
        const int32_t linesHeight = m_pWindow->GetHeight();
        m_pWindow->SetWidth(wrapWidth);
        m_pWindow->SetHeight(std::max(layoutHeight, linesHeight));
    }
    PlaceWindow(m_pWindow);
}

void CFormStaticControl::SetText(const CStr& text)
{
    m_CurrentText = text;
    Layout();
}

CClassDescriptor* CFormStaticControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormStaticControl, CFormControl>("CFormStaticControl");
}

static CClassRegistrar s_Registrar(CFormStaticControl::GetStaticDescriptor());
