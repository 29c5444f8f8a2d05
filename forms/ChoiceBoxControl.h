#pragma once

#include "forms/FormControl.h"
#include "objects/lists/NamedStringList.h"
#include "objects/properties/ObjectArrayProperty.h"

#include <cstdint>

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

// What the choice-box control asks of its window. The toolkit's choice box is bound
// behind it with SetFormChoiceBoxWindowMaker; while none is bound the control keeps
// and reports its selection and holds an empty window in its place.
class CFormChoiceBoxWindowMaker
{
public:
    virtual ~CFormChoiceBoxWindowMaker() = default;
    // A choice box over the items (each item's value is its index), themed by the
    // container, "Control Width" wide in its own layout units, inline bevel style 4,
    // drop-down bevel style 5, not sorted; the caller adds it to the container.
    virtual CJWindow* Make(CJWindow* container, CNamedStringList& items, int32_t widthUnits) = 0;
    // Selects the item of that value without notifying anyone.
    virtual void Select(CJWindow* window, int32_t value) = 0;
    // The value of the selected item.
    virtual int32_t GetSelection(CJWindow* window) = 0;
};

// Null unbinds. The maker is not owned and must outlive the windows it made.
void SetFormChoiceBoxWindowMaker(CFormChoiceBoxWindowMaker* maker);
CFormChoiceBoxWindowMaker* GetFormChoiceBoxWindowMaker();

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
    CJWindow* GetWindow() const { return m_pWindow; }
    CNamedStringList& GetListModel() { return m_ListModel; }

    int32_t m_ControlWidth;
    CObjectArray<CFormChoiceBoxSelection> m_ChoiceList;
    int32_t m_DefaultSelection;

private:
    int32_t m_CurrentSelection = 0;
    CNamedStringList m_ListModel;
    CJWindow* m_pWindow = nullptr;
    // The maker of the shown window; null while none is shown or it is a stand-in.
    CFormChoiceBoxWindowMaker* m_pWindowMaker = nullptr;
};
