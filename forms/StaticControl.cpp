/*
 * Shows a text in a window, word-wrapped when it is too wide and bounded by the room in its
 * container. The authored text is copied to a current text after loading, and only the current one
 * is shown; setting a new text leaves the authored one as it was, ready to be restored. Each
 * layout starts again from the current text: escapes are decoded in a local copy, the unwrapped
 * width is measured, and wrapping follows only if needed.
 */
#include "forms/StaticControl.h"

#include "forms/FormClass.h"
#include "graphics/text/Font.h"
#include "objects/classes/ClassRegistry.h"
#include "windows/IntPoint.h"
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
    // The copy waits for the end of loading, when m_Text holds the value that was read.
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
    // Both texts are changed, so restoring the default later does not bring the token back.
    ReplaceTokenInText(m_CurrentText, name, value);
    ReplaceTokenInText(m_Text, name, value);
    CFormControl::ReplaceText(name, value);
}

int32_t CFormStaticControl::RoomInContainer() const
{
    const CJWindow* container = m_pWindow->GetParent();
    CFont* font = m_pWindow->GetFont();
    if (!container || !font || container->GetHeight() <= 0)
        return -1;
    const int64_t y = Scaled(m_ControlPosition.m_Second);
    const int64_t height = container->GetHeight();
    // In a container 400 high with y at 100, a centred window gets 2 * min(100, 300) = 200 and any
    // other 300. The 64-bit values keep the doubling from overflowing.
    const int64_t room = m_PositionMethod == kPositionCenter ? 2 * std::min(y, height - y) : height - y;
    // The least room given, also when y lies below the container's bottom and the room is
    // negative: line height 16 and bevel 2 make 16 + 4 + 2 = 22.
    const int64_t oneLine = int64_t(font->GetLineHeight()) + 2 * int64_t(m_pWindow->GetBevelThickness()) + 2;
    return SaturateToInt32(std::max(room, oneLine));
}

void CFormStaticControl::Layout()
{
    if (!m_pWindow)
        return;
    const int32_t wrapWidth = ScaledWidth(m_WrapWidth);
    CStr text(m_CurrentText);
    DecodeTextEscapes(text);
    const int32_t room = RoomInContainer();
    if (m_pWindow->GetMaximumHeight() != room)
        m_pWindow->SetMaximumHeight(room);
    // Drops the width left by an earlier layout, so that the width read below is the one the
    // unwrapped caption needs.
    m_pWindow->SetWidth(0);
    m_pWindow->SetCaption(text.GetText());
    CFont* font = m_pWindow->GetFont();
    if (font && m_pWindow->GetWidth() > wrapWidth) {
        // A negative width must not reach the unsigned type: -1 would become 4294967295, and
        // nothing would wrap.
        const uint32_t width = wrapWidth > 0 ? uint32_t(wrapWidth) : 0;
        const int32_t layoutHeight = font->GetLayoutHeightSz(text.GetText(), width, 2, 0, 0, 0, 0, 0, 0);
        // The window draws the wrapped lines inside its bevel: it gets at least the
        // height it takes for them, so the last line is not cut off.
        m_pWindow->SetCaption(font->WrapToString(text, width).GetText());
        // Read before the width is forced, while the height is still the one the wrapped caption
        // gave. With 66 here and a layout height of 60 the window gets 66; if the caption was cut
        // it keeps 66 even when the layout height of all lines is 200.
        const int32_t linesHeight = m_pWindow->GetHeight();
        m_pWindow->SetWidth(wrapWidth);
        // The lines the window keeps to its room are all it draws.
        m_pWindow->SetHeight(m_pWindow->IsCaptionCut() ? linesHeight : std::max(layoutHeight, linesHeight));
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
