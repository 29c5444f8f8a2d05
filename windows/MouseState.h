#pragma once

#include "windows/IntPoint.h"

#include <cstdint>

class CFrameInterface;
class CSequence;

// Mouse buttons as bits of the down and pending masks.
constexpr uint32_t kMouseLeft = 1;
constexpr uint32_t kMouseRight = 2;
constexpr uint32_t kMouseMiddle = 4;
constexpr int32_t kMouseButtonCount = 5;

// The pointer as the host's messages leave it between two ticks: its position in the
// screen window's coordinates, the buttons held and the presses not yet delivered,
// the wheel movement, and the engine's animated pointer with the rule that decides
// whether the system cursor shows.
class CMouseState
{
public:
    static CMouseState& GetInstance();

    void GetPosition(int32_t& x, int32_t& y) const
    {
        x = m_X;
        y = m_Y;
    }
    CIntPoint GetPosition() const { return {m_X, m_Y}; }
    // Stores the position and moves the system pointer there.
    void SetPosition(int32_t x, int32_t y);
    // Stores the position the host reported; the system pointer is already there.
    void StorePosition(int32_t x, int32_t y)
    {
        m_X = x;
        m_Y = y;
    }

    uint32_t GetButtons() const { return m_DownMask; }
    uint32_t GetPendingPresses() const { return m_PendingMask; }
    // The host's messages: a press sets the down bits, a release clears them, and a
    // double-click also leaves the press pending for the tick's claim.
    void ButtonDown(uint32_t mask) { m_DownMask |= mask; }
    void ButtonUp(uint32_t mask) { m_DownMask &= ~mask; }
    void DoubleClick(uint32_t mask)
    {
        m_PendingMask |= mask;
        m_DownMask |= mask;
    }
    // Sets the down bits again (a press the tick consumed but nobody swallowed).
    void RestoreButtons(uint32_t mask) { m_DownMask |= mask; }
    // When any of the bits is pending: clears them in the pending and the down mask
    // and answers true.
    bool ConsumePress(uint32_t mask);

    void AddWheelNotches(float notches) { m_Wheel += notches; }
    // The whole notches waiting (toward zero); the fraction stays.
    int32_t TakeWheelNotches();

    // Returns the previous sequence. Reverse starts on the last frame; otherwise a
    // position past the new sequence's frames starts again at 0.
    CSequence* SetCursorSequence(CSequence* sequence, bool loop, bool reverse);
    CSequence* GetCursorSequence() const { return m_pCursorSequence; }
    void ResetAnimation();
    float GetAnimationPosition() const { return m_AnimationPosition; }
    void SetAnimationPosition(float position) { m_AnimationPosition = position; }
    void AdvanceCursor(float seconds);
    // The current cursor frame with its hot spot at the pointer, while the engine
    // pointer is active, at the cursor scale.
    void DrawCursor(CFrameInterface* frame);
    // The menu's scale, at which the pointer is drawn; 1 at load.
    void SetCursorScale(float scale) { m_CursorScale = scale; }
    float GetCursorScale() const { return m_CursorScale; }

    void MarkOutside() { m_Outside = true; }
    void MarkInside() { m_Outside = false; }
    bool IsOutside() const { return m_Outside; }
    bool IsEnginePointerActive() const { return m_EnginePointerActive; }
    // Both return the previous flag. Set applies the rule of a changed flag only;
    // Activate applies the active rule every time.
    bool SetEnginePointerActive(bool active);
    bool ActivateEnginePointer();
    // The answer to the host's set-cursor message: the rule of the current state.
    void ApplySystemCursor();

    // Back to the state at load (tests).
    void Reset();

private:
    CMouseState() = default;
    CMouseState(const CMouseState&) = delete;
    CMouseState& operator=(const CMouseState&) = delete;

    CSequence* m_pCursorSequence = nullptr;
    float m_AnimationPosition = 0.0f;
    float m_CursorScale = 1.0f;
    bool m_Outside = false;
    bool m_EnginePointerActive = false;
    int32_t m_X = 0;
    int32_t m_Y = 0;
    uint32_t m_DownMask = 0;
    uint32_t m_PendingMask = 0;
    float m_Wheel = 0.0f;
    bool m_Loop = true;
    bool m_Reverse = false;
};

// The system pointer and cursor.
void SetSystemCursorPos(int32_t x, int32_t y);
// Hides the cursor; the one that was showing becomes the saved cursor, so hiding an
// already hidden cursor keeps the host's.
void HideSystemCursor();
// The saved cursor, or the arrow when none was saved.
void ShowSystemCursor();
// The saved cursor (kNoCursor when none); tests.
uintptr_t GetSavedSystemCursor();
void ForgetSavedSystemCursor();

// Seconds before a held key or button repeats (0.25 to 1.0) and between repeats
// (0.4 at the slowest speed down to 1/30).
double GetKeyboardRepeatDelay();
double GetKeyboardRepeatInterval();
