#pragma once

#include "forms/FormControl.h"

#include <cstdint>

class CForm;

// Shows the pages of another form of the "GUI Forms" library inside this control's
// container; its own children go into the container too. It builds no window of its
// own. Tokens are not passed into the embedded form.
class CFormEmbeddedForm : public CFormControl
{
    ZM_DECLARE_CLASS(CFormEmbeddedForm);

public:
    // How deeply embedded forms may embed other forms. A form that embeds itself,
    // directly or through others, is not built inside itself; either stop writes one
    // debug-output line per outermost build.
    static constexpr uint32_t kMaxDepth = 8;

    CFormEmbeddedForm();
    ~CFormEmbeddedForm() override;

    // The container: the embedded form's pages are built into it. An unknown form
    // name ends the process (not-found report).
    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    void DestroyControlWindow() override;

    CForm* GetEmbeddedForm() const { return m_pEmbeddedForm; }

    CStr m_EmbeddedFormFileName;

private:
    CForm* m_pEmbeddedForm = nullptr;
};
