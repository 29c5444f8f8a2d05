/*
 * Turns a page's declared properties into a framed window inside its container.
 * CreateControlWindow builds it, either stretched over the container or at the scaled authored
 * size, and keeps it in m_pWindow for DestroyControlWindow to tear down. ReplaceText edits the
 * properties and passes nothing on to a window already built, so tokens must be replaced before
 * the window is created.
 */
#include "forms/FrameControl.h"

#include "forms/FormClass.h"
#include "objects/classes/ClassRegistry.h"
#include "windows/FramedWindow.h"

using CFrameCtl = CFormFrameControl;

// The numeric members have no initialiser in the class; their starting values depend on this call
// and the defaults declared below.
CFormFrameControl::CFormFrameControl() { InitDeclaredProperties(); }

CFormFrameControl::~CFormFrameControl() { ReleaseDeclaredProperties(); }

void CFormFrameControl::DeclareProperties(CPropertyDeclarer<CFormFrameControl>& d)
{
    d.String("Text",              &CFrameCtl::m_Text,             "",             "Caption of the window").Listed();
    d.Byte  ("Full Screen",       &CFrameCtl::m_FullScreen,       false,          "Fill the container, without frame or caption").Listed();
    d.Int   ("Width",             &CFrameCtl::m_Width,            64, {0, 99999}, "Authored width").Listed();
    d.Int   ("Height",            &CFrameCtl::m_Height,           64, {0, 99999}, "Authored height").Listed();
    d.Object("Enter Action",      &CFrameCtl::m_pEnterAction,     nullptr,        "Run each time the page is switched to").Listed();
    d.Object("Exit Action",       &CFrameCtl::m_pExitAction,      nullptr,        "Run when the page is left or closed").Listed();
    d.Object("Escape Key Action", &CFrameCtl::m_pEscapeKeyAction, nullptr,        "Run on Escape while this is the current page").Listed();
    d.Byte  ("Is Modal Window",   &CFrameCtl::m_IsModalWindow,    false,          "Open over the current page").Listed();
}

CJWindow* CFormFrameControl::CreateControlWindow(CJWindow* themeParent, CJWindow* container)
{
    const bool fullScreen = m_FullScreen != 0;
    // A full-screen page gets an empty caption even when "Text" is set.
    auto* window = new CJFramedWindow(themeParent, fullScreen ? "" : m_Text.GetText());
    window->SetPlacementFlags(window->GetPlacementFlags() | kPlaceNoGrow);
    // Pages never move.
    window->SetMovable(false);
    if (m_IsModalWindow)
        window->SetModal(true);
    container->AddChild(window, kPlaceTopLeftSpaced, nullptr, m_ControlPosition.m_First, m_ControlPosition.m_Second,
                        kPlacePixels);
    // Both sizes are set after AddChild, and here the position too, so (0, 0) replaces the
    // authored position given there. The container's size is used unscaled, while the authored
    // size below goes through the scaling helpers.
    if (fullScreen) {
        window->SetHeight(container->GetHeight());
        window->SetWidth(container->GetWidth());
        window->SetPosition(0, 0);
        window->SetFrameDrawn(false);
    } else {
        window->SetHeight(ScaledHeight(m_Height));
        window->SetWidth(ScaledWidth(m_Width));
        PlaceWindow(window);
    }
    m_pWindow = window;
    return window;
}

void CFormFrameControl::DestroyControlWindow() { DestroyControlWindowDefault(m_pWindow); }

void CFormFrameControl::ReplaceText(const CStr& name, const CStr& value)
{
    ReplaceTokenInText(m_Text, name, value);
    ReplaceTokenInAction(m_pEnterAction.Get(), name, value);
    ReplaceTokenInAction(m_pExitAction.Get(), name, value);
    ReplaceTokenInAction(m_pEscapeKeyAction.Get(), name, value);
    // The base call comes in addition to the frame's own text and actions; without it the children
    // would keep their tokens.
    CFormControl::ReplaceText(name, value);
}

CClassDescriptor* CFormFrameControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormFrameControl, CFormControl>("CFormFrameControl");
}

// Built during static initialisation, so the class is registered without anyone calling into this
// code.
static CClassRegistrar s_Registrar(CFormFrameControl::GetStaticDescriptor());
