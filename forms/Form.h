#pragma once

// forms/: forms as data. The form class pattern (FormClass.h), actions (FormAction.h,
// ControlFlowActions.h, NavigationActions.h, ValidationActions.h, FormStringActions.h,
// ProgressBarActions.h), CForm (here), the control base (FormControl.h), the form
// theme and the "GUI Forms" library (FormTheme.h, GuiFormsLibrary.h), the form host
// window with its pages and tokens (FormHostWindow.h), the page and interactive
// controls (*Control.h), the web controls (WebTransferWindow.h, WebDownloadControl.h,
// WebPostControl.h, PurchaseRequestResponse.h, WebFormEncoding.h) and the named
// control look-up (NamedControl.h).

#include "forms/FormControl.h"
#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "objects/properties/RecordArrayProperty.h"

#include <cstdint>

class CJWindow;

// A form document: its top-level controls are the pages, in file order. The form
// owns its controls.
class CForm : public CObject
{
    ZM_DECLARE_CLASS(CForm);

public:
    CForm();
    ~CForm() override;

    uint32_t GetPageCount() const { return m_Controls.GetCount(); }
    CFormControl* GetPage(uint32_t index) const
    {
        return index < m_Controls.GetCount() ? m_Controls[index].Get() : nullptr;
    }
    // The index of the top-level control, by identity; -1 when it is none of them.
    int32_t IndexOfPage(const CFormControl* page) const;
    // The first control, depth-first through the pages in order, of that name.
    CFormControl* FindControl(const CStr& name) const;
    // The page whose tree holds the first control of that name (depth-first, pages in
    // order), so a name found below a page gives its page; else the first page; null
    // without pages.
    CFormControl* FindPageOrFirst(const CStr& name) const;

    // Whether a window tree of one of this form's pages is being built: a form that
    // embeds itself, directly or through others, is.
    bool IsBeingBuilt() const { return m_BuildDepth != 0; }
    // The window tree of the page at the index; nothing for an index out of range.
    void CreatePageWindow(uint32_t index, CJWindow* themeParent, CJWindow* container, float scale);
    void DestroyPageWindow(uint32_t index);

    CRecordArray<CObjectPtr<CFormControl>> m_Controls;

private:
    uint32_t m_BuildDepth = 0;
};
