#pragma once

#include "forms/FormControl.h"

class CJSequenceWindow;
class CSequence;

// An animation from the "Sequences" library. The first build makes a copy of the
// sequence with every frame stretched by the control's scale; the copy is kept, with
// that scale, as long as the control.
class CFormPictureSequenceControl : public CFormControl
{
    ZM_DECLARE_CLASS(CFormPictureSequenceControl);

public:
    CFormPictureSequenceControl();
    ~CFormPictureSequenceControl() override;

    // An unknown sequence name ends the process (not-found report); a sequence that
    // does not load plays nothing.
    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    void DestroyControlWindow() override;

    CJSequenceWindow* GetWindow() const { return m_pWindow; }
    CSequence* GetScaledSequence() const { return m_pScaledSequence; }

    CStr m_SequenceFileName;

private:
    CSequence* m_pScaledSequence = nullptr;
    CJSequenceWindow* m_pWindow = nullptr;
};
