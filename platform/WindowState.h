#pragma once

#include <cstdint>

// The process-wide virtual window state that stands in for the desktop's: which
// cursor shows and which window is in front. The library opens no window of its own,
// so nothing here reaches a real display; the host and tests read the state back.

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

void PlatformSetForegroundWindow(WindowHandle window);
WindowHandle PlatformGetForegroundWindow();
