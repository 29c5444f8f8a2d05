/*
 * Keeps a count of ticks and shows it in a progress bar window. The count lives in the control,
 * not in the window, so ticks made while there is no window still count and show when one is
 * built. Building the window, ticking and resetting all end in the layout step, which writes size,
 * count and place to the window.
 */
#include "forms/ProgressBarControl.h"

#include "forms/FormClass.h"
#include "objects/classes/ClassRegistry.h"
#include "windows/ProgressBar.h"

#include <limits>

using CProgressCtl = CFormProgressBarControl;

CFormProgressBarControl::CFormProgressBarControl() { InitDeclaredProperties(); }

CFormProgressBarControl::~CFormProgressBarControl() { ReleaseDeclaredProperties(); }

void CFormProgressBarControl::DeclareProperties(CPropertyDeclarer<CFormProgressBarControl>& d)
{
    d.Int("Width",  &CProgressCtl::m_Width,  0, {0, 99999}, "Authored width").Listed();
    d.Int("Height", &CProgressCtl::m_Height, 0, {0, 99999}, "Authored height").Listed();
}

CJWindow* CFormProgressBarControl::CreateControlWindow(CJWindow* themeParent, CJWindow* container)
{
    auto* window = new CJProgressBar(themeParent, 100.0f);
    window->SetCaption("");
    // The position goes in unscaled here; the Layout call below places the window again.
    container->AddChild(window, kPlaceTopLeftSpaced, nullptr, m_ControlPosition.m_First, m_ControlPosition.m_Second,
                        kPlacePixels);
    m_pWindow = window;
    Layout();
    return window;
}

void CFormProgressBarControl::DestroyControlWindow() { DestroyControlWindowDefault(m_pWindow); }

void CFormProgressBarControl::Layout()
{
    if (!m_pWindow)
        return;
    m_pWindow->SetWidth(ScaledWidth(m_Width));
    m_pWindow->SetHeight(ScaledHeight(m_Height));
    m_pWindow->SetCaptionInt(m_Count);
    PlaceWindow(m_pWindow);
}

void CFormProgressBarControl::Reset()
{
    m_Count = 0;
    Layout();
}

void CFormProgressBarControl::Tick()
{
    // Overflow of a signed integer is undefined in C++, so the count stops at 2147483647. It is
    // not held to 100.
    if (m_Count < std::numeric_limits<int32_t>::max())
        ++m_Count;
    Layout();
}

CClassDescriptor* CFormProgressBarControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormProgressBarControl, CFormControl>("CFormProgressBarControl");
}

static CClassRegistrar s_Registrar(CFormProgressBarControl::GetStaticDescriptor());
