#pragma once

#include "windows/JWindow.h"

#include <cstdint>

class CButtonPainter;
class CFrame;
class CMessage;

// A push button: a window whose face its theme's button painter draws and measures.
// This holds the state the painter reads (pressed, pointer inside, the pressed look
// of a click, the check state, the caption's alignment and the four pictures); the
// pointer, key, command and radio-group behaviour is not part of it yet.
class CJButton : public CJWindow
{
public:
    CJButton(CJWindow* parent, const char* caption);
    CJButton(CJWindow* parent, const CStr& caption);
    ~CJButton() override;

    // Hands the message to the painter; false without one.
    virtual bool OnMessage(CMessage& message);
    // The painter sets the size to fit the caption.
    virtual void FitToCaption();
    // 0 left, 1 centred, 2 right.
    virtual void SetAlignment(int32_t alignment) { m_Alignment = alignment; }
    virtual void SetChecked(int32_t checked) { m_Checked = checked; }
    virtual int32_t IsChecked() const { return m_Checked; }

    // The painter draws the face (a pressed look of a click shows once), then the
    // children.
    void Draw(CFrameInterface* frame) override;
    bool IsDimmed() const override { return m_Dimmed; }
    bool IsButtonLike() const override { return true; }

    // What the painters read.
    bool IsPressed() const { return m_Pressed; }
    bool IsPointerInside() const { return m_PointerInside; }
    bool IsShowPressedOnce() const { return m_ShowPressedOnce; }
    // Pressed with the pointer inside, just clicked, or checked.
    bool HasPressedLook() const { return (m_Pressed && m_PointerInside) || m_ShowPressedOnce || IsChecked() != 0; }
    int32_t GetAlignment() const { return m_Alignment; }
    CFrame* GetPicture() const { return m_pPicture; }
    CFrame* GetPressedPicture() const { return m_pPressedPicture; }
    CFrame* GetBorderPicture() const { return m_pBorderPicture; }
    CFrame* GetDisabledPicture() const { return m_pDisabledPicture; }
    bool IsPictureCentred() const { return m_CentrePicture; }
    bool IsCaptionWithPicture() const { return m_CaptionWithPicture; }
    CButtonPainter* GetPainter() const { return m_pPainter; }

    // The pictures belong to the caller.
    void SetPicture(CFrame* picture) { m_pPicture = picture; }
    void SetPressedPicture(CFrame* picture) { m_pPressedPicture = picture; }
    void SetBorderPicture(CFrame* picture) { m_pBorderPicture = picture; }
    void SetDisabledPicture(CFrame* picture) { m_pDisabledPicture = picture; }
    void SetPictureCentred(bool centred) { m_CentrePicture = centred; }
    void SetCaptionWithPicture(bool on) { m_CaptionWithPicture = on; }
    void SetDimmed(bool dimmed) { m_Dimmed = dimmed; }

protected:
    void InitButton();

    bool m_Dimmed = false;
    bool m_Pressed = false;
    bool m_PointerInside = false;
    bool m_ShowPressedOnce = false;
    int32_t m_Checked = 0;
    int32_t m_Alignment = 1;
    CFrame* m_pPicture = nullptr;
    CFrame* m_pPressedPicture = nullptr;
    CFrame* m_pBorderPicture = nullptr;
    CFrame* m_pDisabledPicture = nullptr;
    bool m_CentrePicture = false;
    bool m_CaptionWithPicture = false;
    CButtonPainter* m_pPainter = nullptr;
};
