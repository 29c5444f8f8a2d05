#pragma once

#include "platform/WindowState.h"

// The engine's window: the owner of its message boxes and the window whose client
// coordinates the pointer is placed in. Nothing sets it yet, so it stays kNoWindow.
extern WindowHandle g_EngineWindowHandle;
