#pragma once

#include "forms/FormControl.h"
#include "graphics/frames/ScaledFrameCache.h"
#include "windows/FramedWindow.h"

#include <cstdint>

class CFrame;

// The "Frames" picture of that name; else "!None" (a library without it ends the
// process): names that come with data never end the game. Null when the frame found
// does not load.
CFrame* FindFrameOrNone(const CStr& name);
// The "Frames" picture of that name; a name the library lacks ends the process with
// the not-found report.
CFrame* FindFrameOrDie(const CStr& name);

// The window of a picture control: a picture window without a frame of its own (the
// theme's frame painter would cover the picture) that holds the scaled copy it shows,
// so the copy lives at least as long as the window that paints it, also when the page
// is left while the window still has a tick and a drawing to go.
class CFormPictureWindow : public CJPictureWindow
{
public:
    explicit CFormPictureWindow(CJWindow* parent);
    ~CFormPictureWindow() override;

    // Shows the picture at offset (0, 0); the window holds the copy (may be empty) in
    // place of the one it held before.
    void ShowPicture(CFrameInterface* picture, const CScaledFrameRef& copy);
    CFrame* GetScaledCopy() const { return m_ScaledCopy.Get(); }

private:
    CScaledFrameRef m_ScaledCopy;
};

// A still picture from the "Frames" library, shown at its own size or stretched to the
// scaled size; a scaled size no picture is made at (CanMakePicture) shows the frame
// as it is. A name the library lacks, or whose master does not load, shows "!None"
// (nothing when that does not load either).
class CFormPictureControl : public CFormControl
{
    ZM_DECLARE_CLASS(CFormPictureControl);

public:
    CFormPictureControl();
    ~CFormPictureControl() override;

    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    // The window closes; the scaled copy goes with it.
    void DestroyControlWindow() override;
    // The frame found again, stretched when its size is not the scaled size, and the
    // window sized to it and placed by the position method.
    void Layout() override;

    void SetImage(const CStr& imageName);
    CFormPictureWindow* GetWindow() const { return m_pWindow; }
    // The scaled copy shown now; null when the library frame itself is shown.
    CFrame* GetScaledCopy() const { return m_pWindow ? m_pWindow->GetScaledCopy() : nullptr; }

    CStr m_ImageFileName;
    uint32_t m_ScaledWidth;
    uint32_t m_ScaledHeight;

private:
    CFormPictureWindow* m_pWindow = nullptr;
};
