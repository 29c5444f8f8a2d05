#pragma once

#include "runtime/strings/GrowArray.h"
#include "runtime/strings/Str.h"
#include "windows/FramedWindow.h"

#include <cstdint>

class CClassDescriptor;
class CForm;
class CFormControl;
class CFormFrameControl;

// The dialog window that shows one form: one page at a time and, over it, at most one modal
// page. It switches pages, goes back to the page shown before, runs the pages' enter,
// exit and Escape actions, substitutes tokens into the form's texts and keeps the form
// string that the form-string actions build.
//
// Forms come from a loose file "Molvix/<name>.guiform.txt" beside the library, which
// takes precedence, or from the "GUI Forms" library. A form read from a loose file is
// owned by the host; when another form replaces it, it is deleted only after the next
// two ticks, when no action of it can still be running and every window built from it
// has closed.
class CFormHostWindow : public CJDialogWindow
{
public:
    CFormHostWindow(CJWindow* parent, int32_t width, int32_t height, float scale);
    ~CFormHostWindow() override;

    // The host built last; null once it is gone.
    static CFormHostWindow* GetInstance();

    // Tokens: pairs of a name (such as "<%ApplicationID%>") and its value.
    void AddToken(const CStr& name, const CStr& value);
    uint32_t GetTokenCount() const { return m_TokenNames.GetCount(); }
    // Two passes over every control of the current form, each token in registration
    // order: a value that carries another token is expanded one level deep.
    void ApplyTokens();
    // The same two passes over a text.
    void SubstituteTokens(CStr& text) const;

    // Loads the form and shows the page (the first page when none has that name). The
    // new form is read first and replaces the current one only when it loaded; false
    // (nothing changed) for a refused name, a loose file that does not begin with
    // "CForm" or does not read, and a library form that does not read. A name that is
    // neither a loose file nor in the library ends the process (not-found report).
    bool LoadForm(const CStr& formName, const CStr& pageName);
    // Shows the page and runs its enter action; returns the action's result (true
    // without one, false when nothing is shown).
    bool SwitchPage(const CStr& pageName);
    // The same for a page of the current form given by identity; false for null or a
    // control that is not one of its pages.
    bool SwitchToPage(CFormControl* page);
    // Closes the modal page, else returns to the page shown before.
    void Back();
    // Leaves the modal and the current page, running their exit actions.
    void ClosePages();

    // The first control of that name in the current form, depth-first; null when
    // none (or for an empty name).
    CFormControl* FindControl(const CStr& name) const;
    // The control of that name when it is of the class (or derived from it); null
    // otherwise.
    template <typename T>
    T* FindControlOfClass(const CStr& name) const
    {
        return static_cast<T*>(FindControlOfDescriptor(name, T::GetStaticDescriptor()));
    }
    CFormControl* FindControlOfDescriptor(const CStr& name, const CClassDescriptor* descriptor) const;
    // Sets the current text of a static-text control, or the image of a picture
    // control, and lays it out; a name of another class (or none) does nothing.
    void SetStaticControlText(const CStr& name, const CStr& text);
    void SetPictureControlImage(const CStr& name, const CStr& imageName);

    // The page's window tree, when it is a page of the current form.
    void CreatePageWindow(CFormControl* page);
    void DestroyPageWindow(CFormControl* page);

    CStr& GetFormString() { return m_FormString; }
    CForm* GetCurrentForm() const { return m_pCurrentForm; }
    CFormControl* GetCurrentPage() const { return m_pCurrentPage; }
    CFormControl* GetPreviousPage() const { return m_pPreviousPage; }
    CFormControl* GetModalPage() const { return m_pModalPage; }
    float GetScale() const { return m_Scale; }

    // Deletes the forms it replaced once they are two ticks old, then ticks.
    void Tick(float seconds) override;
    // Children only: no frame, title or border.
    void Draw(CFrameInterface* frame) override;
    // Escape runs the current page's Escape action and is always taken; other keys go
    // to the plain window routing, not the dialog keys.
    bool KeyPressed(uint32_t key) override;
    // The plain window's: the notice goes on to the parent.
    void OnChildNotify(CJWindow* child, int32_t code) override;

    // How deeply enter and exit actions may switch pages from inside a switch.
    static constexpr uint32_t kMaxSwitchDepth = 16;

private:
    struct CRetiredForm
    {
        CForm* m_pForm;
        uint32_t m_TicksLeft;
    };

    // The form that the name gives, read anew when it is a loose file (the caller
    // owns it then: owned is set); null when it cannot be had.
    CForm* ReadForm(const CStr& formName, bool& owned);
    // Makes the form current; the host's previous own form is retired.
    void InstallForm(CForm* form, bool owned);
    void RetireForm(CForm* form);
    void DeleteRetiredForms(bool all);
    void RunExitAndDestroy(CFormControl* page);
    // Moves every child behind the window to the front, keeping their order.
    void BringToFrontAfter(CJWindow* lastBefore);

    CStr m_FormString;
    CGrowArray<CStr> m_TokenNames;
    CGrowArray<CStr> m_TokenValues;
    float m_Scale;
    CForm* m_pCurrentForm = nullptr;
    CFormControl* m_pCurrentPage = nullptr;
    CFormControl* m_pPreviousPage = nullptr;
    CFormControl* m_pModalPage = nullptr;
    // The form read from a loose file, owned.
    CForm* m_pDiskForm = nullptr;
    CGrowArray<CRetiredForm> m_RetiredForms;
    uint32_t m_SwitchDepth = 0;
};

// The page's frame-control side (its actions and modal flag), when it is a frame
// control.
CFormFrameControl* AsFramePage(CFormControl* page);
