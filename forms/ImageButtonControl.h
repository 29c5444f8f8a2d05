#pragma once

#include "forms/FormAction.h"
#include "forms/FormControl.h"

#include <cstdint>

class CFormImageButtonWindow;
class CFrame;

// A button drawn with pictures of the "Frames" library: one each for pressed, hover,
// disabled and the rest, all shown at one size ("Scaled Width" x "Scaled Height",
// else the size of the first picture named, scaled; that picture's own size when no
// picture is made at the scaled one). A picture of another size is shown through a
// stretched copy that lives as long as the window showing it. With no picture named
// the button shows its caption where it was added.
class CFormImageButtonControl : public CFormControl
{
    ZM_DECLARE_CLASS(CFormImageButtonControl);

public:
    CFormImageButtonControl();
    ~CFormImageButtonControl() override;

    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    void DestroyControlWindow() override;
    // "Button Text" and "Action", then the children.
    void ReplaceText(const CStr& name, const CStr& value) override;

    // The default picture; a shown button shows it at once.
    void SetDefaultImage(const CStr& imageName);
    // Puts another click action on the shown button until its window goes; the control
    // keeps "Action". A null action does nothing.
    void SetAction(CFormAction* action);
    CJWindow* GetWindow() const;
    int32_t GetPictureWidth() const { return m_PictureWidth; }
    int32_t GetPictureHeight() const { return m_PictureHeight; }

    CStr m_ButtonText;
    CStr m_PressImageName;
    CStr m_HoverImageName;
    CStr m_DisableImageName;
    CStr m_DefaultImageName;
    CFormActionPtr m_pAction;
    uint32_t m_ScaledWidth;
    uint32_t m_ScaledHeight;
    uint8_t m_UseFingerCursor;

private:
    // The picture of that name at the picture size (the library's frame, or a copy
    // the window takes over), given to the window as the state's picture.
    void ShowImage(int32_t state, const CStr& imageName);
    // The picture size is the scaled size when pictures are made at it, else the
    // reference frame's own size, at which it is shown as it is.
    void TakePictureSize(const CFrame& reference, int32_t width, int32_t height);

    CFormImageButtonWindow* m_pWindow = nullptr;
    int32_t m_PictureWidth = 0;
    int32_t m_PictureHeight = 0;
};
