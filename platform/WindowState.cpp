/*
 * Keeps the virtual cursor, pointer position, foreground window and keyboard repeat settings in
 * process-wide atomics, which the getters read back. Setting the cursor is the one change that
 * calls out: the observer runs on the setting thread, after the new cursor is in place.
 */
#include "platform/WindowState.h"

#include <algorithm>
#include <atomic>

namespace {

// The pointer shows the arrow until something changes it, as on a fresh desktop.
std::atomic<CursorHandle> g_Cursor{kArrowCursor};
std::atomic<CursorObserver> g_CursorObserver{nullptr};
std::atomic<void*> g_CursorObserverUser{nullptr};
std::atomic<int32_t> g_CursorX{0};
std::atomic<int32_t> g_CursorY{0};
std::atomic<WindowHandle> g_ForegroundWindow{kNoWindow};
std::atomic<int32_t> g_KeyboardDelay{kDefaultKeyboardDelay};
std::atomic<int32_t> g_KeyboardSpeed{kDefaultKeyboardSpeed};

} // namespace

CursorHandle PlatformSetCursor(CursorHandle cursor)
{
    // The exchange gives the cursor that this very call displaced; a load followed by a store
    // could name the wrong one when two threads set it at once.
    const CursorHandle previous = g_Cursor.exchange(cursor);
    if (const CursorObserver observer = g_CursorObserver.load())
        observer(previous, cursor, g_CursorObserverUser.load());
    return previous;
}

CursorHandle PlatformGetCursor() { return g_Cursor.load(); }

CursorHandle PlatformLoadArrowCursor() { return kArrowCursor; }

CursorObserver PlatformObserveCursor(CursorObserver observer, void* user)
{
    g_CursorObserverUser.store(user);
    return g_CursorObserver.exchange(observer);
}

void PlatformSetCursorPos(int32_t x, int32_t y)
{
    g_CursorX.store(x);
    g_CursorY.store(y);
}

void PlatformGetCursorPos(int32_t& x, int32_t& y)
{
    x = g_CursorX.load();
    y = g_CursorY.load();
}

void PlatformClientToScreen(WindowHandle, int32_t&, int32_t&) {}

void PlatformSetForegroundWindow(WindowHandle window) { g_ForegroundWindow.store(window); }

WindowHandle PlatformGetForegroundWindow() { return g_ForegroundWindow.load(); }

void PlatformSetKeyboardRepeat(int32_t delay, int32_t speed)
{
    // A request of (7, -2) is kept as delay 3 and speed 0, so the getters stay within the ranges.
    g_KeyboardDelay.store(std::clamp(delay, 0, 3));
    g_KeyboardSpeed.store(std::clamp(speed, 0, 31));
}

int32_t PlatformGetKeyboardDelay() { return g_KeyboardDelay.load(); }

int32_t PlatformGetKeyboardSpeed() { return g_KeyboardSpeed.load(); }
