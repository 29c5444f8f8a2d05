/*
 * Holds the pages of a form and starts the work on their control trees. Lookups walk the pages in
 * order and leave the search below each one to FindControlByName. Building and destroying go one
 * page at a time through GetPage, so a bad index or an empty slot does nothing.
 */
#include "forms/Form.h"

#include "forms/FormClass.h"
#include "objects/classes/ClassRegistry.h"

CForm::CForm() { InitDeclaredProperties(); }

CForm::~CForm() { ReleaseDeclaredProperties(); }

void CForm::DeclareProperties(CPropertyDeclarer<CForm>& d)
{
    d.RecordArray("Fields", &CForm::m_Controls, ObjectElement<CFormControl>("Field"), "The pages, in order").Listed();
}

int32_t CForm::IndexOfPage(const CFormControl* page) const
{
    // Without this a null argument would match an empty slot and return its index.
    if (!page)
        return -1;
    for (uint32_t i = 0; i < m_Controls.GetCount(); ++i)
        if (m_Controls[i].Get() == page)
            return int32_t(i);
    return -1;
}

CFormControl* CForm::FindControl(const CStr& name) const
{
    if (name.IsEmpty())
        return nullptr;
    for (uint32_t i = 0; i < m_Controls.GetCount(); ++i)
        if (CFormControl* page = m_Controls[i].Get())
            if (CFormControl* found = page->FindControlByName(name))
                return found;
    return nullptr;
}

CFormControl* CForm::FindPageOrFirst(const CStr& name) const
{
    if (name.IsNotEmpty())
        for (uint32_t i = 0; i < m_Controls.GetCount(); ++i)
            if (CFormControl* page = m_Controls[i].Get())
                if (page->FindControlByName(name))
                    return page;
    return GetPage(0);
}

void CForm::CreatePageWindow(uint32_t index, CJWindow* themeParent, CJWindow* container, float scale)
{
    if (CFormControl* page = GetPage(index)) {
        // A counter rather than a flag, so nested builds stay balanced. CFormEmbeddedForm checks
        // it through IsBeingBuilt.
        ++m_BuildDepth;
        page->CreateWindowTree(themeParent, container, scale);
        --m_BuildDepth;
    }
}

void CForm::DestroyPageWindow(uint32_t index)
{
    if (CFormControl* page = GetPage(index))
        page->DestroyWindowTree();
}

CClassDescriptor* CForm::GetStaticDescriptor() { return DescribeFormClass<CForm, CObject>("CForm"); }

static CClassRegistrar s_Registrar(CForm::GetStaticDescriptor());
