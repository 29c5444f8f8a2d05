/*
 * Shows the subsets of the main application list as radio entries and passes a pick on to the
 * other controls of the form. CreateControlWindow builds the radio window from the subset names
 * and hangs OnSelectionChanged on it. A pick runs from there to
 * CApiState::SelectApplicationFilter, which sets the index on the filter list and on the game list
 * of the host window. The control keeps the selected index itself, so it outlasts the window.
 */
#include "interface/ReferralFilterListControl.h"

#include "forms/FormClass.h"
#include "forms/FormHostWindow.h"
#include "interface/ApiState.h"
#include "interface/InterfaceLibraries.h"
#include "interface/RadioListWindow.h"
#include "interface/ReferralApplicationListControl.h"
#include "objects/classes/ClassRegistry.h"
#include "runtime/messages/Callback.h"

using CFilterCtl = CFormReferralFilterListControl;

CFilterCtl::CFormReferralFilterListControl() { InitDeclaredProperties(); }

CFilterCtl::~CFormReferralFilterListControl() { ReleaseDeclaredProperties(); }

void CFilterCtl::DeclareProperties(CPropertyDeclarer<CFilterCtl>& d)
{
    // The values are stored unscaled. CreateControlWindow scales them when it builds the window,
    // and Layout does not read them, so a later change shows once the window is created again.
    d.NamedInt("Space Above First Entry", &CFilterCtl::m_SpaceAboveFirstEntry, 0,  {}, "Space above the first entry").Listed();
    d.NamedInt("Space Below Last Entry",  &CFilterCtl::m_SpaceBelowLastEntry,  0,  {}, "Space below the last entry").Listed();
    d.NamedInt("Height Of Each Entry",    &CFilterCtl::m_HeightOfEachEntry,    0,  {}, "Height of an entry").Listed();
    d.NamedInt("Width",                   &CFilterCtl::m_Width,                0,  {}, "Width of the list").Listed();
    d.String  ("Title",                   &CFilterCtl::m_Title,                "",     "Not shown").Listed();
}

CJWindow* CFilterCtl::CreateControlWindow(CJWindow* themeParent, CJWindow* container)
{
    const int32_t x = Scaled(m_ControlPosition.m_First);
    const int32_t y = Scaled(m_ControlPosition.m_Second);
    // The manager record must exist (find-or-die); nothing of it is read.
    GetManagerInformationLibrary().FindOrDie("ZMManagerData");
    CGrowArray<CStr> names;
    if (const CMolvixApplicationList* list = GetMainApplicationList())
        for (uint32_t i = 0; i < list->m_List.GetCount(); ++i)
            if (const CMolvixApplicationSubset* subset = list->m_List[i].Get())
                names.Add(subset->m_SubsetDisplayName);
    m_pWindow = new CRadioListWindow(themeParent, names, Scaled(int32_t(m_SpaceAboveFirstEntry)),
                                     Scaled(int32_t(m_SpaceBelowLastEntry)), Scaled(int32_t(m_HeightOfEachEntry)),
                                     m_Scale);
    m_pWindow->SetWidth(Scaled(int32_t(m_Width)));
    m_pWindow->SetMovable(false);
    container->AddChild(m_pWindow, kPlaceTopLeftSpaced, nullptr, x, y, kPlacePixels);
    // The window deletes this callback in its destructor; the callback holds the address of this
    // control.
    m_pWindow->SetSelectionCallback(new CMemberCallback<CFilterCtl>(this, &CFilterCtl::OnSelectionChanged));
    // Puts the stored index on the new window, including one set while there was no window.
    Layout();
    return m_pWindow;
}

void CFilterCtl::DestroyControlWindow() { DestroyControlWindowDefault(m_pWindow); }

void CFilterCtl::Layout()
{
    if (m_pWindow)
        m_pWindow->SetSelectedIndex(m_SelectedIndex);
}

// Works with or without a window: the index is stored first, and Layout passes it on if there is a
// window. The range is not checked here.
void CFilterCtl::SetSelectedIndex(int32_t index)
{
    m_SelectedIndex = index;
    Layout();
}

int32_t CFilterCtl::OnSelectionChanged()
{
    if (!m_pWindow)
        return 0;
    m_SelectedIndex = m_pWindow->GetSelectedIndex();
    CApiState::GetInstance().SelectApplicationFilter(m_SelectedIndex);
    return 1;
}

// Does nothing without a host window. The two controls are looked up separately, so a form with
// just one of them still has that one set. After a pick, the filter list is given the index it
// already holds.
void CApiState::SelectApplicationFilter(int32_t subsetIndex)
{
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    if (!host)
        return;
    // Controls of that name but of other classes are left alone.
    if (auto* filters = host->FindControlOfClass<CFormReferralFilterListControl>("Filter List"))
        filters->SetSelectedIndex(subsetIndex);
    if (auto* games = host->FindControlOfClass<CFormReferralApplicationListControl>("Application List"))
        games->SetSubsetIndex(subsetIndex);
}

CClassDescriptor* CFilterCtl::GetStaticDescriptor()
{
    return DescribeFormClass<CFilterCtl, CFormControl>("CFormReferralFilterListControl");
}

// Runs during static initialization, when statics of other source files may not be constructed
// yet, so GetStaticDescriptor must not depend on them.
static CClassRegistrar s_FilterListRegistrar(CFilterCtl::GetStaticDescriptor());
