/*
 * Keeps one shared record of the pointer, its buttons, its wheel and its animated cursor, and
 * brings the system cursor in line with it. Input waits in the masks and the wheel sum until
 * ConsumePress and TakeWheelNotches take it out. AdvanceCursor moves the animation position, which
 * DrawCursor turns into a frame. ApplySystemCursor decides whether the system cursor shows; a
 * change of the outside flag or of the sequence does not run it, so the caller has to.
 */
#include "windows/MouseState.h"

#include "graphics/frames/Frame.h"
#include "graphics/sequences/Sequence.h"
#include "platform/WindowState.h"
#include "runtime/os/EngineWindow.h"
#include "windows/ScaledPicture.h"

#include <cmath>

namespace {

CursorHandle g_SavedSystemCursor = kNoCursor;

uint32_t FrameCountOf(const CSequence* sequence) { return sequence ? sequence->GetFrameCount() : 0; }

} // namespace

CMouseState& CMouseState::GetInstance()
{
    // Built on first use, so s_ApplyCursorAtLoad can reach it during static initialisation.
    static CMouseState state;
    return state;
}

void CMouseState::SetPosition(int32_t x, int32_t y)
{
    StorePosition(x, y);
    SetSystemCursorPos(x, y);
}

bool CMouseState::ConsumePress(uint32_t mask)
{
    // One pending bit is enough to match, yet the whole mask is cleared: pending 1 and down 3 both
    // become 0 for a mask of 3.
    if ((m_PendingMask & mask) == 0)
        return false;
    m_PendingMask &= ~mask;
    m_DownMask &= ~mask;
    return true;
}

int32_t CMouseState::TakeWheelNotches()
{
    // A sum of -2.75 gives -2 and keeps -0.75, so small movements add up to a whole notch over
    // several calls.
    const float whole = std::trunc(m_Wheel);
    m_Wheel -= whole;
    return int32_t(whole);
}

CSequence* CMouseState::SetCursorSequence(CSequence* sequence, bool loop, bool reverse)
{
    CSequence* previous = m_pCursorSequence;
    m_pCursorSequence = sequence;
    m_Loop = loop;
    m_Reverse = reverse;
    // A null sequence counts as 0 frames, which puts a reverse position at -1. The negated
    // comparison below also sends a NaN position back to 0.
    const uint32_t count = FrameCountOf(sequence);
    if (reverse)
        m_AnimationPosition = float(count) - 1.0f;
    else if (!(m_AnimationPosition < float(count)))
        m_AnimationPosition = 0.0f;
    return previous;
}

void CMouseState::ResetAnimation() { m_AnimationPosition = m_Reverse ? float(FrameCountOf(m_pCursorSequence)) - 1.0f : 0.0f; }

void CMouseState::AdvanceCursor(float seconds)
{
    const uint32_t count = FrameCountOf(m_pCursorSequence);
    if (count <= 1)
        return;
    // A fraction of a frame: 10 frames per second for 0.05 s moves 0.5, and DrawCursor rounds
    // down.
    const float step = m_pCursorSequence->GetFramesPerSecond() * seconds;
    const float last = float(count) - 1.0f;
    if (!m_Reverse) {
        m_AnimationPosition += step;
        // The overshoot is dropped: with 4 frames, 3.9 + 0.3 restarts at 0, or stops at 3 without
        // the loop.
        if (m_AnimationPosition >= float(count))
            m_AnimationPosition = m_Loop ? 0.0f : last;
    } else {
        m_AnimationPosition -= step;
        if (m_AnimationPosition < 0.0f)
            m_AnimationPosition = m_Loop ? last : 0.0f;
    }
}

void CMouseState::DrawCursor(CFrameInterface* frame)
{
    if (!m_pCursorSequence || !m_EnginePointerActive || !frame)
        return;
    const float position = std::floor(m_AnimationPosition);
    // A position that is not a frame number (a sequence emptied since) draws nothing.
    if (!(position >= 0.0f) || position >= float(FrameCountOf(m_pCursorSequence)))
        return;
    if (CFrame* cursor = m_pCursorSequence->GetFrame(int32_t(position)))
        CScaledPicture(cursor, m_CursorScale).DrawAt(frame, m_X, m_Y, m_pCursorSequence->GetBlitType());
}

bool CMouseState::SetEnginePointerActive(bool active)
{
    const bool previous = m_EnginePointerActive;
    if (previous != active) {
        // Stored first, because ApplySystemCursor reads it.
        m_EnginePointerActive = active;
        ApplySystemCursor();
    }
    return previous;
}

bool CMouseState::ActivateEnginePointer()
{
    const bool previous = m_EnginePointerActive;
    m_EnginePointerActive = true;
    ApplySystemCursor();
    return previous;
}

void CMouseState::ApplySystemCursor()
{
    // Outside, the system cursor shows. Inside, it hides unless the engine pointer is active
    // without a sequence, which would leave nothing to see.
    const bool hide = m_EnginePointerActive ? !m_Outside && m_pCursorSequence : !m_Outside;
    if (hide)
        HideSystemCursor();
    else
        ShowSystemCursor();
}

void CMouseState::Reset()
{
    // The system cursor itself stays as it is until ApplySystemCursor runs.
    m_pCursorSequence = nullptr;
    m_AnimationPosition = 0.0f;
    m_CursorScale = 1.0f;
    m_Outside = false;
    m_EnginePointerActive = false;
    m_X = 0;
    m_Y = 0;
    m_DownMask = 0;
    m_PendingMask = 0;
    m_Wheel = 0.0f;
    m_Loop = true;
    m_Reverse = false;
}

void SetSystemCursorPos(int32_t x, int32_t y)
{
    PlatformClientToScreen(g_EngineWindowHandle, x, y);
    PlatformSetCursorPos(x, y);
}

void HideSystemCursor()
{
    // Only a cursor that was showing is the host's: hiding again must not forget it.
    const CursorHandle previous = PlatformSetCursor(kNoCursor);
    if (previous != kNoCursor)
        g_SavedSystemCursor = previous;
}

void ShowSystemCursor()
{
    PlatformSetCursor(g_SavedSystemCursor != kNoCursor ? g_SavedSystemCursor : PlatformLoadArrowCursor());
}

uintptr_t GetSavedSystemCursor() { return g_SavedSystemCursor; }

void ForgetSavedSystemCursor() { g_SavedSystemCursor = kNoCursor; }

// A setting of 0 gives 0.25 s, 3 gives 1.0 s.
double GetKeyboardRepeatDelay() { return 0.25 + PlatformGetKeyboardDelay() * 0.25; }

double GetKeyboardRepeatInterval()
{
    // One expression over thirtieths, so the slowest speed is exactly 0.4 s.
    return (1.0 + (31 - PlatformGetKeyboardSpeed()) * 11.0 / 31.0) / 30.0;
}

namespace {

// At load the engine pointer is off and the pointer counts as inside the host's
// window: the system cursor hides and the host's becomes the saved one.
struct CApplyCursorAtLoad
{
    CApplyCursorAtLoad() { CMouseState::GetInstance().ApplySystemCursor(); }
} s_ApplyCursorAtLoad;

} // namespace
