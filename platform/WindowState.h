#pragma once

#include <cstdint>

// The process-wide virtual window state that stands in for the desktop's: which
// cursor shows, where the pointer is, which window is in front and the keyboard's
// repeat settings. The library opens no window of its own, so nothing here reaches a
// real display; the host and tests read the state back. Every value is constant-
// initialised, so static initialisers may use it.

// A cursor shape; kNoCursor hides the pointer.
using CursorHandle = uintptr_t;
constexpr CursorHandle kNoCursor = 0;
constexpr CursorHandle kArrowCursor = 1;

using WindowHandle = uintptr_t;
constexpr WindowHandle kNoWindow = 0;
constexpr WindowHandle kDesktopWindow = 1;

// Returns the cursor that showed before.
CursorHandle PlatformSetCursor(CursorHandle cursor);
CursorHandle PlatformGetCursor();
// The desktop's standard arrow.
CursorHandle PlatformLoadArrowCursor();

// Called after every PlatformSetCursor with the cursor before and the new one; null
// stops the calls. Returns the observer it replaces.
using CursorObserver = void (*)(CursorHandle previous, CursorHandle cursor, void* user);
CursorObserver PlatformObserveCursor(CursorObserver observer, void* user);

// The pointer position in desktop coordinates.
void PlatformSetCursorPos(int32_t x, int32_t y);
void PlatformGetCursorPos(int32_t& x, int32_t& y);
// Client coordinates of the window to desktop coordinates. No window of the virtual
// desktop has a client origin other than (0, 0), so points stay as they are.
void PlatformClientToScreen(WindowHandle window, int32_t& x, int32_t& y);

void PlatformSetForegroundWindow(WindowHandle window);
WindowHandle PlatformGetForegroundWindow();

// Keyboard repeat: the delay setting 0 to 3 (0.25 s steps from 0.25 s) and the speed
// setting 0 (slowest) to 31 (fastest). The defaults are 1 and 31; values set from
// outside are clamped into their ranges.
constexpr int32_t kDefaultKeyboardDelay = 1;
constexpr int32_t kDefaultKeyboardSpeed = 31;
void PlatformSetKeyboardRepeat(int32_t delay, int32_t speed);
int32_t PlatformGetKeyboardDelay();
int32_t PlatformGetKeyboardSpeed();
