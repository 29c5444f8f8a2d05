#include "platform/WindowState.h"

#include <atomic>

namespace {

// The pointer shows the arrow until something changes it, as on a fresh desktop.
std::atomic<CursorHandle> g_Cursor{kArrowCursor};
std::atomic<WindowHandle> g_ForegroundWindow{kNoWindow};

} // namespace

CursorHandle PlatformSetCursor(CursorHandle cursor) { return g_Cursor.exchange(cursor); }

CursorHandle PlatformGetCursor() { return g_Cursor.load(); }

void PlatformSetForegroundWindow(WindowHandle window) { g_ForegroundWindow.store(window); }

WindowHandle PlatformGetForegroundWindow() { return g_ForegroundWindow.load(); }
