#pragma once

#include "windows/JWindow.h"

class CButtonPainter;
class CCallback;
class CMessage;

// The push button. It reacts to the left mouse button and to Space, runs its command
// when clicked (or notifies the parent with code 0 without one), reports the pointer
// entering and leaving it, and can be a member of a radio group: a ring of buttons in
// which only the checked one is a tab stop. Its face is drawn and measured by the
// button painter of its skin theme.
//
// The callbacks and the painter are owned; the pictures are not. A destroyed member
// leaves its group.
class CJButton : public CJWindow
{
public:
    // The partner's group is joined; null makes a button outside any group.
    CJButton(CJWindow* parent, const char* caption, CJButton* partner = nullptr);
    CJButton(CJWindow* parent, const CStr& caption, CJButton* partner = nullptr);
    ~CJButton() override;

    // The painter's answer (the "Remove Button Border" message of the textured skin).
    virtual bool OnMessage(CMessage& message);
    // The painter sets the button's size.
    virtual void FitToCaption();
    // 0 left, 1 centred, 2 right.
    virtual void SetAlignment(int32_t alignment) { m_Alignment = alignment; }
    // In a group a checked member becomes the tab stop and unchecks the others.
    virtual void SetChecked(int32_t checked);
    virtual int32_t IsChecked() const { return m_Checked; }
    // Whether the button was clicked since the last call.
    virtual bool TakeClicked();
    // The sound, then Click.
    virtual void Activate();
    virtual void Click();
    // The frame's pixel at the point (in the window's own coordinates, plus scroll).
    virtual bool HitTestFrame(CIntPoint local, CFrameInterface* frame);
    virtual void PlayActionSound();
    // Runs when the pointer enters, before the hover callback.
    virtual void OnPointerEnter() {}

    void Draw(CFrameInterface* frame) override;
    bool IsDimmed() const override { return m_Dimmed; }
    bool ClaimMouseDown(int32_t button, CIntPoint point, bool& claimed) override;
    bool MouseDown(int32_t button, CIntPoint point) override;
    bool MouseUp(int32_t button, CIntPoint point) override;
    // A held press repeats the activation.
    bool MouseRepeat(int32_t button, CIntPoint point) override;
    bool MouseMove(CIntPoint point, CIntPoint delta, CSequence*& cursor) override;
    bool KeyPressed(uint32_t key) override;
    // A shortcut activates an enabled button.
    bool Press() override;
    // The command's enabled test, when it has one, enables the button.
    void UpdateCommandState() override;
    CSequence* GetCursor(CIntPoint point) override;
    bool ShowToolTip(CIntPoint point) override;
    bool IsButtonLike() const override { return true; }

    // Callbacks (the one held before is deleted; null removes it).
    void SetCommand(CCallback* callback);
    void SetHoverCallback(CCallback* callback);
    void SetLeaveCallback(CCallback* callback);
    void SetPressCallback(CCallback* callback);
    void SetRightClickCallback(CCallback* callback);
    CCallback* GetCommand() const { return m_pCommand; }

    // Options.
    void SetDraggable(bool on) { m_Draggable = on; }
    void SetDimmed(bool on) { m_Dimmed = on; }
    void SetAutoRepeat(bool on) { m_AutoRepeat = on; }
    void SetFingerCursor(bool on) { m_FingerCursor = on; }
    void SetCaptionWithPicture(bool on) { m_CaptionWithPicture = on; }
    void SetPictureCentred(bool on) { m_CentrePicture = on; }
    void SetToolTipText(const char* text, int32_t shortcutIndex = -1);
    void SetPicture(CFrame* picture) { m_pPicture = picture; }
    void SetPressedPicture(CFrame* picture) { m_pPressedPicture = picture; }
    void SetBorderPicture(CFrame* picture) { m_pBorderPicture = picture; }
    void SetDisabledPicture(CFrame* picture) { m_pDisabledPicture = picture; }

    // State the painters read.
    bool IsPressed() const { return m_Pressed; }
    bool IsPointerInside() const { return m_PointerInside; }
    bool IsShowPressedOnce() const { return m_ShowPressedOnce; }
    // Pressed with the pointer inside, just clicked, or checked.
    bool HasPressedLook() const { return (m_Pressed && m_PointerInside) || m_ShowPressedOnce || IsChecked() != 0; }
    // The pressed look's drawings are kept apart from the others'.
    int32_t GetRetainedLook() const override { return HasPressedLook() ? 1 : 0; }
    int32_t GetAlignment() const { return m_Alignment; }
    CFrame* GetPicture() const { return m_pPicture; }
    CFrame* GetPressedPicture() const { return m_pPressedPicture; }
    CFrame* GetBorderPicture() const { return m_pBorderPicture; }
    CFrame* GetDisabledPicture() const { return m_pDisabledPicture; }
    bool IsPictureCentred() const { return m_CentrePicture; }
    bool IsCaptionWithPicture() const { return m_CaptionWithPicture; }
    CButtonPainter* GetPainter() const { return m_pPainter; }
    CJButton* GetNextInGroup() const { return m_pNextInGroup; }
    // The member whose next is this one; null outside a group.
    CJButton* GetPreviousInGroup() const;
    // Inside the content area and, with a pressed and a border picture, on a pixel of
    // the pressed picture.
    bool IsInHitArea(CIntPoint screenPoint);
    // What the painters draw of the button depends on, for a retained drawing's key: its
    // look (CJWindow::AddLookToKey), its state, pictures and options.
    void AddStateToKey(CDrawKey& key);

protected:
    void ClearShowPressedOnce() { m_ShowPressedOnce = false; }
    // For windows that show a chosen look without the pointer.
    void SetPressState(bool pressed, bool pointerInside)
    {
        m_Pressed = pressed;
        m_PointerInside = pointerInside;
    }

private:
    void Init(CJButton* partner);
    void LeaveGroup();
    CIntPoint ToLocal(CIntPoint screenPoint) const;
    // Runs the callback; false when the button is gone afterwards.
    bool RunCallback(CCallback* callback);

    CIntPoint m_ButtonPressPoint;
    bool m_Draggable = false;
    bool m_Dimmed = false;
    bool m_Pressed = false;
    bool m_PointerInside = false;
    bool m_Clicked = false;
    bool m_ShowPressedOnce = false;
    int32_t m_Checked = 0;
    int32_t m_Alignment = 1;
    CJButton* m_pNextInGroup = nullptr;
    CFrame* m_pPicture = nullptr;
    CFrame* m_pPressedPicture = nullptr;
    CFrame* m_pBorderPicture = nullptr;
    CFrame* m_pDisabledPicture = nullptr;
    bool m_CentrePicture = false;
    CStr m_ToolTipText;
    int32_t m_ToolTipShortcutIndex = -1;
    bool m_AutoRepeat = false;
    CCallback* m_pCommand = nullptr;
    CCallback* m_pPressCallback = nullptr;
    CCallback* m_pRightClickCallback = nullptr;
    CCallback* m_pHoverCallback = nullptr;
    CCallback* m_pLeaveCallback = nullptr;
    bool m_CaptionWithPicture = false;
    bool m_FingerCursor = false;
    CButtonPainter* m_pPainter = nullptr;
};
