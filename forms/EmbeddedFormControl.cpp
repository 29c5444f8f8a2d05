#include "forms/EmbeddedFormControl.h"

#include "forms/Form.h"
#include "forms/FormClass.h"
#include "forms/GuiFormsLibrary.h"
#include "objects/classes/ClassRegistry.h"
#include "platform/MessageBox.h"

namespace {

// Embedded forms being built, and whether the outermost build has reported a form
// embedded too deeply (once is enough).
uint32_t g_EmbeddingDepth = 0;
bool g_DepthReported = false;

} // namespace

CFormEmbeddedForm::CFormEmbeddedForm() { InitDeclaredProperties(); }

CFormEmbeddedForm::~CFormEmbeddedForm() { ReleaseDeclaredProperties(); }

void CFormEmbeddedForm::DeclareProperties(CPropertyDeclarer<CFormEmbeddedForm>& d)
{
    d.String("Embedded Form File Name", &CFormEmbeddedForm::m_EmbeddedFormFileName, "", "A form of the \"GUI Forms\" library").Listed();
}

CJWindow* CFormEmbeddedForm::CreateControlWindow(CJWindow* themeParent, CJWindow* container)
{
    m_pEmbeddedForm = nullptr;
    if (m_EmbeddedFormFileName.IsEmpty())
        return container;
    if (g_EmbeddingDepth == 0)
        g_DepthReported = false;
    CResourceLibrary<CForm>& library = GetGuiFormsLibrary();
    CForm* form = library.GetItem(library.FindOrDie(m_EmbeddedFormFileName.GetText()));
    if (!form)
        return container;
    // Building a form inside itself would also hand its controls a second window each,
    // and the first would never be let go.
    if (form->IsBeingBuilt() || g_EmbeddingDepth >= kMaxDepth) {
        if (!g_DepthReported) {
            g_DepthReported = true;
            CStr text("CFormEmbeddedForm: the form \"");
            text += m_EmbeddedFormFileName;
            text += "\" embeds itself or is embedded too deeply; it is not shown there.";
            PlatformDebugOutput(text.GetText());
        }
        return container;
    }
    ++g_EmbeddingDepth;
    for (uint32_t i = 0; i < form->GetPageCount(); ++i)
        form->CreatePageWindow(i, themeParent, container, m_Scale);
    --g_EmbeddingDepth;
    // Set after the pages: a form that embeds itself runs this control again inside
    // the loop.
    m_pEmbeddedForm = form;
    return container;
}

void CFormEmbeddedForm::DestroyControlWindow()
{
    // Forgotten first, so a form that embeds itself ends the tear-down here.
    CForm* form = m_pEmbeddedForm;
    m_pEmbeddedForm = nullptr;
    if (!form)
        return;
    for (uint32_t i = 0; i < form->GetPageCount(); ++i)
        form->DestroyPageWindow(i);
}

CClassDescriptor* CFormEmbeddedForm::GetStaticDescriptor()
{
    return DescribeFormClass<CFormEmbeddedForm, CFormControl>("CFormEmbeddedForm");
}

static CClassRegistrar s_Registrar(CFormEmbeddedForm::GetStaticDescriptor());
