#pragma once

#include "forms/FormControl.h"
#include "objects/lists/NamedStringList.h"
#include "objects/properties/ObjectArrayProperty.h"

#include <cstdint>

class CJChoiceBox;
class CReferenceReceiver;

// One entry of a choice box: the text shown.
class CFormChoiceBoxSelection : public CObject
{
    ZM_DECLARE_CLASS(CFormChoiceBoxSelection);

public:
    CFormChoiceBoxSelection();
    ~CFormChoiceBoxSelection() override;

    CStr m_Selection;
};

// A drop-down list of texts. Entry 0 is usually a prompt ("Choose a card"). The
// selection starts as "Default Selection" and is copied back from the window when it
// goes, so it survives its page being left and shown again.
class CFormChoiceBoxControl : public CFormControl
{
    ZM_DECLARE_CLASS(CFormChoiceBoxControl);

public:
    CFormChoiceBoxControl();
    ~CFormChoiceBoxControl() override;

    void EndLoad(CReferenceReceiver* receiver) override;
    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    void DestroyControlWindow() override;
    // Every entry's text, then the children.
    void ReplaceText(const CStr& name, const CStr& value) override;
    // The position, then the selection, quietly.
    void Layout() override;

    // The window's selection while it is shown, else the current one.
    int32_t GetSelection();
    CJChoiceBox* GetWindow() const { return m_pWindow; }
    CNamedStringList& GetListModel() { return m_ListModel; }

    int32_t m_ControlWidth;
    CObjectArray<CFormChoiceBoxSelection> m_ChoiceList;
    int32_t m_DefaultSelection;

private:
    int32_t m_CurrentSelection = 0;
    CNamedStringList m_ListModel;
    CJChoiceBox* m_pWindow = nullptr;
};
