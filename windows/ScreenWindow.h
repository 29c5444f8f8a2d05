#pragma once

#include "windows/JWindow.h"

#include <cstdint>

// The root of a window tree. It covers a target frame and draws the tree into it
// through an offset-clipped proxy; once per tick it turns the recorded pointer and
// keyboard state into calls on the tree (pointer moves, wheel notches, claimed
// presses, presses, auto-repeat, releases, typed codes), then ticks the tree. It also
// shows the tree's single tool tip.
//
// Times are the platform's millisecond tick count, compared so that its wrap after
// 2^32 ms changes nothing.
class CScreenWindow : public CJWindow
{
public:
    // A given font becomes the default font of new windows.
    CScreenWindow(CFrameInterface* target, CFont* font);
    ~CScreenWindow() override;

    // The first screen window built, until it is destroyed.
    static CScreenWindow* GetInstance();

    void Tick(float seconds) override;
    // Draws into the target (the argument is not used), then the tool tip.
    void Draw(CFrameInterface* frame) override;
    // Draw, when this window is visible.
    void DrawTree();
    bool KeyPressed(uint32_t key) override;
    // Hides the tip: a request that climbs to the root clears it.
    bool ShowToolTip(CIntPoint point) override;
    bool IsScreenWindow() const override { return true; }

    // The rect becomes the frame's bounds from (0, 0) and the proxy draws into it.
    void AttachTarget(CFrameInterface* frame);
    CFrameInterface* GetTarget() const { return m_pTarget; }
    COffsetClippedProxyFrame* GetProxy() const { return m_pProxy; }
    void StampInput();
    uint32_t GetLastInputTime() const { return m_LastInputTime; }
    // With the flag off a tick does nothing at all.
    void SetInputEnabled(bool enabled) { m_InputEnabled = enabled; }
    bool IsInputEnabled() const { return m_InputEnabled; }

    // Arms the slot of the current button for the window (delay and interval in ms; 0
    // takes the keyboard's repeat settings); nothing when the slot already has it.
    void ArmAutoRepeat(CJWindow* window, uint32_t delay, uint32_t interval);
    bool IsAutoRepeatFired() const;
    CJWindow* GetAutoRepeatWindow(int32_t button) const;
    int32_t GetCurrentButton() const { return m_CurrentButton; }

    // MouseMove of the tree when the pointer moved since the last dispatch.
    void DispatchPointerMove();
    // MouseMove at the last position without a move, so the cursor follows a change.
    void RefreshCursor();

    // The tip of the owner's font and colours; x = -1 puts it below the pointer. An
    // empty or null text hides it; the text already shown changes nothing. A shortcut
    // index other than -1 underlines length characters from there.
    void SetToolTip(CJWindow* requester, CJWindow* owner, int32_t shortcutIndex, const char* text, int32_t x,
                    int32_t y, int32_t length);
    void HideToolTip();
    const CStr& GetToolTipText() const { return m_TipText; }
    const CStr& GetToolTipWrappedText() const { return m_TipWrappedText; }
    const CIntRect& GetToolTipBox() const { return m_TipBox; }
    bool IsToolTipUnderlined() const { return m_TipUnderline; }
    int32_t GetToolTipUnderlineRow() const { return m_TipUnderlineRow; }
    int32_t GetToolTipUnderlineStart() const { return m_TipUnderlineStart; }
    int32_t GetToolTipUnderlineEnd() const { return m_TipUnderlineEnd; }
    CJWindow* GetToolTipOwner() const { return m_pTipOwner; }

    // Every screen window forgets the window: its auto-repeat slots and a tip it owns
    // (its destructor calls this).
    static void ForgetWindow(const CJWindow* window);
    // The buttons held at the last tick, shared by every screen window.
    static uint32_t GetPreviousButtons();
    static void SetPreviousButtons(uint32_t mask);

private:
    struct CAutoRepeatSlot
    {
        CJWindow* m_pWindow = nullptr;
        uint32_t m_NextTime = 0;
        uint32_t m_Interval = 0;
        bool m_Fired = false;
    };

    void DeliverButtons(uint32_t held, uint32_t now);
    void DeliverTypedCodes();

    COffsetClippedProxyFrame* m_pProxy = nullptr;
    CFrameInterface* m_pTarget = nullptr;
    bool m_InputEnabled = true;
    uint32_t m_LastInputTime = 0;
    bool m_SavedEnginePointer = false;
    CFont* m_pTipFont = nullptr;
    CColor m_TipFillColor;
    CColor m_TipOutlineColor;
    CStr m_TipText;
    CStr m_TipWrappedText;
    CIntRect m_TipBox;
    bool m_TipUnderline = false;
    int32_t m_TipUnderlineRow = 0;
    int32_t m_TipUnderlineStart = 0;
    int32_t m_TipUnderlineEnd = 0;
    CJWindow* m_pTipWindow = nullptr;
    // The window whose request shows the tip (not owned).
    CJWindow* m_pTipOwner = nullptr;
    CIntPoint m_LastPointer;
    CAutoRepeatSlot m_Slots[5];
    int32_t m_CurrentButton = 0;
    CScreenWindow* m_pNextScreen = nullptr;
};
