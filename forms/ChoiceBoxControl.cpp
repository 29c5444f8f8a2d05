/*
 * Offers a list of texts and remembers the chosen one by its index in m_ChoiceList.
 * CreateControlWindow copies the entries into m_ListModel, which the window works from, and Layout
 * then applies the stored selection. GetSelection carries the choice the other way, from the
 * window into m_CurrentSelection. DestroyControlWindow relies on that to save the choice before
 * the window goes.
 */
#include "forms/ChoiceBoxControl.h"

#include "forms/FormClass.h"
#include "objects/classes/ClassRegistry.h"
#include "windows/Bevel.h"
#include "windows/ChoiceBox.h"

CFormChoiceBoxSelection::CFormChoiceBoxSelection() { InitDeclaredProperties(); }

CFormChoiceBoxSelection::~CFormChoiceBoxSelection() { ReleaseDeclaredProperties(); }

void CFormChoiceBoxSelection::DeclareProperties(CPropertyDeclarer<CFormChoiceBoxSelection>& d)
{
    d.String("Selection", &CFormChoiceBoxSelection::m_Selection, "", "The text shown").Listed();
}

using CChoiceCtl = CFormChoiceBoxControl;

CFormChoiceBoxControl::CFormChoiceBoxControl() { InitDeclaredProperties(); }

CFormChoiceBoxControl::~CFormChoiceBoxControl() { ReleaseDeclaredProperties(); }

void CFormChoiceBoxControl::DeclareProperties(CPropertyDeclarer<CFormChoiceBoxControl>& d)
{
    d.Int        ("Control Width",     &CChoiceCtl::m_ControlWidth,     30, {0, 99999}, "Width in the choice box's layout units").Listed();
    d.ObjectArray("Choice List",       &CChoiceCtl::m_ChoiceList,                       "The entries, in order").Listed();
    d.Int        ("Default Selection", &CChoiceCtl::m_DefaultSelection, 0, {0, 99999},  "Index of the entry selected at the start").Listed();
}

void CFormChoiceBoxControl::EndLoad(CReferenceReceiver* receiver)
{
    CFormControl::EndLoad(receiver);
    // Only the load resets the choice to the default; building the window again reuses
    // m_CurrentSelection.
    m_CurrentSelection = m_DefaultSelection;
}

CJWindow* CFormChoiceBoxControl::CreateControlWindow(CJWindow*, CJWindow* container)
{
    // The control may be built more than once, and without this the entries would be added again
    // behind the old ones.
    m_ListModel.RemoveAll();
    // Each entry's key is its index: with three entries the keys are 0, 1 and 2, and choosing the
    // last makes GetSelectedKey answer 2.
    for (uint32_t i = 0; i < m_ChoiceList.GetCount(); ++i)
        m_ListModel.Add(m_ChoiceList[i].m_Selection.ToNarrowText().GetText(), intptr_t(i));
    auto* window = new CJChoiceBoxVariant(container, &m_ListModel, uint32_t(m_ControlWidth), nullptr);
    window->SetBevelStyles(4, kBevelNone);
    // Sorting stays off so that the shown order matches m_ChoiceList and a row's place equals its
    // key.
    window->SetSorted(0);
    window->SetItems(&m_ListModel, nullptr);
    container->AddChild(window, kPlaceTopLeftSpaced, nullptr, m_ControlPosition.m_First, m_ControlPosition.m_Second,
                        kPlacePixels);
    m_pWindow = window;
    Layout();
    return window;
}

void CFormChoiceBoxControl::DestroyControlWindow()
{
    // Has to come before the release below, since the selection can be read only while the window
    // exists.
    m_CurrentSelection = GetSelection();
    DestroyControlWindowDefault(m_pWindow);
}

void CFormChoiceBoxControl::ReplaceText(const CStr& name, const CStr& value)
{
    // This edits the entries, not m_ListModel; the new texts reach the list when
    // CreateControlWindow next fills it.
    for (uint32_t i = 0; i < m_ChoiceList.GetCount(); ++i)
        ReplaceTokenInText(m_ChoiceList[i].m_Selection, name, value);
    CFormControl::ReplaceText(name, value);
}

void CFormChoiceBoxControl::Layout()
{
    if (!m_pWindow)
        return;
    PlaceWindow(m_pWindow);
    m_pWindow->SelectItem(m_CurrentSelection, true);
}

int32_t CFormChoiceBoxControl::GetSelection()
{
    // The stored value is refreshed as well as returned, which is why this method is not const.
    if (m_pWindow)
        m_CurrentSelection = m_pWindow->GetSelectedKey();
    return m_CurrentSelection;
}

CClassDescriptor* CFormChoiceBoxSelection::GetStaticDescriptor()
{
    return DescribeFormClass<CFormChoiceBoxSelection, CObject>("CFormChoiceBoxSelection");
}

CClassDescriptor* CFormChoiceBoxControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormChoiceBoxControl, CFormControl>("CFormChoiceBoxControl");
}

static CClassRegistrar s_SelectionRegistrar(CFormChoiceBoxSelection::GetStaticDescriptor());
static CClassRegistrar s_Registrar(CFormChoiceBoxControl::GetStaticDescriptor());
