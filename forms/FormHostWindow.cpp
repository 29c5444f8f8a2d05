/*
 * Loads a form by name, from a loose file or the library, and shows its pages as child windows of
 * one host window. LoadForm reads the form, installs it, substitutes the tokens and only then
 * builds a page, so the windows are made from finished texts. SwitchPage and Back end in
 * SwitchToPage, which moves the page pointers and runs exit and enter actions; those actions may
 * call back into it. Creating and destroying a page's windows looks the page up in m_pCurrentForm,
 * so a page must be let go before that pointer moves to another form.
 */
#include "forms/FormHostWindow.h"

#include "forms/Form.h"
#include "forms/FormAction.h"
#include "forms/FrameControl.h"
#include "forms/GuiFormsLibrary.h"
#include "forms/PictureControl.h"
#include "forms/StaticControl.h"
#include "objects/classes/ClassDescriptor.h"
#include "platform/MessageBox.h"
#include "runtime/files/DataName.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"

#include <memory>

namespace {

// Set by the constructor and cleared by the destructor only when it still names that host: with A
// built, then B, deleting A leaves B in place.
CFormHostWindow* g_pInstance = nullptr;

// Forms a host replaced live on for this many of its ticks.
constexpr uint32_t kRetiredFormTicks = 2;

// A form name becomes part of a file path: it may not leave the folder "Molvix/".
bool IsAcceptableFormName(const CStr& name)
{
    if (name.IsEmpty() || !IsSafeDataName(name.GetText()))
        return false;
    return name.FindChar('/') < 0 && name.FindChar('\\') < 0;
}

// Whether the file's first non-blank line begins with the class name "CForm".
bool BeginsWithFormClass(const CStr& path)
{
    CFileBuf file;
    if (!file.Open(path.GetText(), FILE_READ | FILE_ABSOLUTE))
        return false;
    CStr line;
    if (!file.ReadNonBlankLine(line))
        return false;
    line.TrimLeft();
    return line.GetLength() >= 5 && line.CompareNoCase(CStr("CForm"), 5) == 0;
}

void ReplaceTokens(CStr& text, const CGrowArray<CStr>& names, const CGrowArray<CStr>& values)
{
    for (uint32_t i = 0; i < names.GetCount(); ++i)
        ReplaceTokenInText(text, names[i], values[i]);
}

} // namespace

CFormFrameControl* AsFramePage(CFormControl* page)
{
    return page && page->IsKindOf(CFormFrameControl::GetStaticDescriptor()) ? static_cast<CFormFrameControl*>(page)
                                                                             : nullptr;
}

CFormHostWindow::CFormHostWindow(CJWindow* parent, int32_t width, int32_t height, float scale)
    : CJDialogWindow(parent, ""), m_Scale(scale)
{
    g_pInstance = this;
    SetHeight(height);
    SetWidth(width);
    SetPermanentOutline(false);
    SetPlacementFlags(GetPlacementFlags() | kPlaceNoGrow | kPlaceGrowNoMargin);
}

// Order matters: page windows are released while m_pCurrentForm still finds their pages, then the
// remaining child windows go, then the forms. The child loop relies on a deleted window unlinking
// itself from its parent.
CFormHostWindow::~CFormHostWindow()
{
    if (g_pInstance == this)
        g_pInstance = nullptr;
    // The page windows go with this window; their controls must not keep pointers
    // to them (a library form outlives the host).
    DestroyPageWindow(m_pModalPage);
    DestroyPageWindow(m_pCurrentPage);
    m_pModalPage = m_pCurrentPage = m_pPreviousPage = nullptr;
    m_pCurrentForm = nullptr;
    // Windows still closing may show what their controls own (a scaled animation):
    // they go before the forms.
    while (m_pFirstChild)
        delete m_pFirstChild;
    DeleteRetiredForms(true);
    // Only a form from a loose file is deleted here; a library form is left to its library.
    delete m_pDiskForm;
    m_pDiskForm = nullptr;
}

CFormHostWindow* CFormHostWindow::GetInstance() { return g_pInstance; }

void CFormHostWindow::AddToken(const CStr& name, const CStr& value)
{
    m_TokenNames.Add(name);
    m_TokenValues.Add(value);
}

void CFormHostWindow::ApplyTokens()
{
    if (!m_pCurrentForm)
        return;
    // Tokens %A% = "x" and %B% = "%A%", registered in that order, show the need for a second pass:
    // "%B%" becomes "%A%" in the first and "x" in the second.
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t page = 0; page < m_pCurrentForm->GetPageCount(); ++page)
            if (CFormControl* control = m_pCurrentForm->GetPage(page))
                for (uint32_t i = 0; i < m_TokenNames.GetCount(); ++i)
                    control->ReplaceText(m_TokenNames[i], m_TokenValues[i]);
}

void CFormHostWindow::SubstituteTokens(CStr& text) const
{
    for (int pass = 0; pass < 2; ++pass)
        ReplaceTokens(text, m_TokenNames, m_TokenValues);
}

CForm* CFormHostWindow::ReadForm(const CStr& formName, bool& owned)
{
    owned = false;
    CStr fileName(formName);
    fileName += ".guiform.txt";
    CStr loosePath("Molvix/");
    loosePath += fileName;
    loosePath = CFileSystem::GetLibraryPathOf(loosePath.GetText());
    if (CFileSystem::FileExists(loosePath.GetText(), FILE_ABSOLUTE)) {
        // A loose file that exists but fails this test, or does not load, makes the whole call
        // fail; the library is not tried in its place.
        if (!BeginsWithFormClass(loosePath))
            return nullptr;
        // Held so that a fatal report that returns by exception frees it.
        std::unique_ptr<CForm> form(new CForm());
        if (!form->LoadFromFile(loosePath.GetText(), FILE_ABSOLUTE | FILE_LOAD_TO_MEMORY))
            return nullptr;
        owned = true;
        return form.release();
    }
    CResourceLibrary<CForm>& library = GetGuiFormsLibrary();
    return library.GetItem(library.FindOrDie(formName.GetText()));
}

bool CFormHostWindow::LoadForm(const CStr& formName, const CStr& pageName)
{
    if (!IsAcceptableFormName(formName)) {
        CStr text("CFormHostWindow::LoadForm: refused the form name \"");
        text += formName;
        text += "\".";
        PlatformDebugOutput(text.GetText());
        return false;
    }
    bool owned = false;
    CForm* form = ReadForm(formName, owned);
    if (!form)
        return false;
    InstallForm(form, owned);
    ApplyTokens();
    SwitchPage(pageName);
    return true;
}

void CFormHostWindow::InstallForm(CForm* form, bool owned)
{
    // Pages still shown belong to the form that goes: their windows close now, so no
    // window outlives the controls that built it.
    DestroyPageWindow(m_pModalPage);
    // No exit action runs on this path; the windows are simply let go. This must precede the
    // change of m_pCurrentForm, which DestroyPageWindow searches for the page.
    DestroyPageWindow(m_pCurrentPage);
    m_pModalPage = m_pCurrentPage = m_pPreviousPage = nullptr;
    // A library form leaves m_pDiskForm alone: the host keeps that form until the next one from a
    // loose file retires it, or until the destructor deletes it.
    if (owned && form != m_pDiskForm) {
        RetireForm(m_pDiskForm);
        m_pDiskForm = form;
    }
    m_pCurrentForm = form;
}

void CFormHostWindow::RetireForm(CForm* form)
{
    if (form)
        m_RetiredForms.Add(CRetiredForm{form, kRetiredFormTicks});
}

void CFormHostWindow::DeleteRetiredForms(bool all)
{
    for (uint32_t i = m_RetiredForms.GetCount(); i-- > 0;) {
        CRetiredForm& retired = m_RetiredForms[i];
        // With all set the counter is not touched. Otherwise a count of 2 drops to 1 in the first
        // tick and the form stays; in the second it reaches 0 and the form goes.
        if (!all && --retired.m_TicksLeft > 0)
            continue;
        // Copied out first, because the reference no longer names this entry after RemoveAt.
        CForm* form = retired.m_pForm;
        m_RetiredForms.RemoveAt(i);
        delete form;
    }
}

void CFormHostWindow::Tick(float seconds)
{
    // Before the children tick: a form retired during the last tick may still have
    // windows waiting for theirs to close.
    DeleteRetiredForms(false);
    CJWindow::Tick(seconds);
}

bool CFormHostWindow::SwitchPage(const CStr& pageName)
{
    return m_pCurrentForm ? SwitchToPage(m_pCurrentForm->FindPageOrFirst(pageName)) : false;
}

bool CFormHostWindow::SwitchToPage(CFormControl* page)
{
    if (!page || !m_pCurrentForm || m_pCurrentForm->IndexOfPage(page) < 0)
        return false;
    // The depth counts switches now on the call stack: sixteen may nest, the seventeenth is
    // refused.
    if (m_SwitchDepth >= kMaxSwitchDepth) {
        PlatformDebugOutput("CFormHostWindow::SwitchPage: pages switch each other without end; the switch is "
                            "refused.");
        return false;
    }
    struct CDepth
    {
        uint32_t& m_Depth;
        explicit CDepth(uint32_t& depth) : m_Depth(depth) { ++m_Depth; }
        ~CDepth() { --m_Depth; }
    } depth(m_SwitchDepth);

    CFormFrameControl* frame = AsFramePage(page);
    if (frame && frame->m_IsModalWindow) {
        if (CFormControl* modal = m_pModalPage) {
            // Cleared before the exit action runs, so that a switch made by that action does not
            // find this page and leave it a second time.
            m_pModalPage = nullptr;
            RunExitAndDestroy(modal);
        }
        m_pModalPage = page;
        // Taken before the page is built: the siblings after this one are then the new windows.
        // The page below stays open and its exit action does not run.
        CJWindow* lastBefore = GetLastChild();
        CreatePageWindow(page);
        BringToFrontAfter(lastBefore);
    } else {
        if (CFormControl* modal = m_pModalPage) {
            m_pModalPage = nullptr;
            RunExitAndDestroy(modal);
        }
        // Switching to the page already shown only closes a modal page over it: its window is not
        // rebuilt, yet its enter action runs again below.
        if (page != m_pCurrentPage) {
            CFormControl* old = m_pCurrentPage;
            // The state changes before any action runs: an exit action may switch
            // pages itself.
            m_pPreviousPage = old;
            m_pCurrentPage = page;
            if (old)
                RunExitAndDestroy(old);
            // An exit action that switched elsewhere has already changed the current page;
            // building this one too would put two pages on screen.
            if (m_pCurrentPage == page)
                CreatePageWindow(page);
        }
    }
    if (frame && frame->m_pEnterAction)
        return frame->m_pEnterAction->Execute();
    return true;
}

void CFormHostWindow::RunExitAndDestroy(CFormControl* page)
{
    // Runs first, while the page's window is still there; its result does not stop the page from
    // closing.
    if (CFormFrameControl* frame = AsFramePage(page))
        if (frame->m_pExitAction)
            frame->m_pExitAction->Execute();
    DestroyPageWindow(page);
}

void CFormHostWindow::BringToFrontAfter(CJWindow* lastBefore)
{
    // The windows the page added sit behind lastBefore (all children when it is null).
    CJWindow* first = lastBefore ? lastBefore->GetNextSibling() : GetFirstChild();
    if (!first)
        return;
    CGrowArray<CJWindow*> added;
    for (CJWindow* window = first; window; window = window->GetNextSibling())
        added.Add(window);
    // Last to first, since each goes to the very front: A B X Y with X and Y new becomes Y A B X,
    // then X Y A B.
    for (uint32_t i = added.GetCount(); i-- > 0;) {
        RemoveChild(added[i]);
        AddChildInFront(added[i], kPlaceNone, nullptr, kPlaceDefault, kPlaceDefault, 0);
    }
}

void CFormHostWindow::Back()
{
    // By identity: pages need not have names, nor different ones.
    if (m_pModalPage) {
        SwitchToPage(m_pCurrentPage);
        return;
    }
    // The switch makes the page being left the previous one, so calling Back repeatedly alternates
    // between two pages; there is no longer history.
    SwitchToPage(m_pPreviousPage);
}

void CFormHostWindow::ClosePages()
{
    if (CFormControl* modal = m_pModalPage) {
        m_pModalPage = nullptr;
        RunExitAndDestroy(modal);
    }
    if (CFormControl* current = m_pCurrentPage) {
        m_pCurrentPage = nullptr;
        RunExitAndDestroy(current);
    }
    m_pPreviousPage = nullptr;
}

CFormControl* CFormHostWindow::FindControl(const CStr& name) const
{
    return m_pCurrentForm ? m_pCurrentForm->FindControl(name) : nullptr;
}

CFormControl* CFormHostWindow::FindControlOfDescriptor(const CStr& name, const CClassDescriptor* descriptor) const
{
    CFormControl* control = FindControl(name);
    // Only the first control of that name is tested: one of another class hides later namesakes.
    // FindControlOfClass casts on the strength of this test.
    return control && control->IsKindOf(descriptor) ? control : nullptr;
}

void CFormHostWindow::SetStaticControlText(const CStr& name, const CStr& text)
{
    if (auto* control = FindControlOfClass<CFormStaticControl>(name))
        control->SetText(text);
}

void CFormHostWindow::SetPictureControlImage(const CStr& name, const CStr& imageName)
{
    if (auto* control = FindControlOfClass<CFormPictureControl>(name))
        control->SetImage(imageName);
}

void CFormHostWindow::CreatePageWindow(CFormControl* page)
{
    if (!m_pCurrentForm)
        return;
    const int32_t index = m_pCurrentForm->IndexOfPage(page);
    if (index >= 0)
        m_pCurrentForm->CreatePageWindow(uint32_t(index), this, this, m_Scale);
}

void CFormHostWindow::DestroyPageWindow(CFormControl* page)
{
    if (!m_pCurrentForm)
        return;
    const int32_t index = m_pCurrentForm->IndexOfPage(page);
    if (index >= 0)
        m_pCurrentForm->DestroyPageWindow(uint32_t(index));
}

void CFormHostWindow::Draw(CFrameInterface* frame) { CJWindow::Draw(frame); }

bool CFormHostWindow::KeyPressed(uint32_t key)
{
    if (key != kKeyEscape)
        return CJWindow::KeyPressed(key);
    // Asked of the current page even while a modal page is open over it.
    if (CFormFrameControl* frame = AsFramePage(m_pCurrentPage))
        if (frame->m_pEscapeKeyAction)
            frame->m_pEscapeKeyAction->Execute();
    return true;
}

void CFormHostWindow::OnChildNotify(CJWindow* child, int32_t code) { CJWindow::OnChildNotify(child, code); }
