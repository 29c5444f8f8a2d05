/*
 * Starts as kNoWindow, so readers must cope with no window.
 */
#include "runtime/os/EngineWindow.h"

WindowHandle g_EngineWindowHandle = kNoWindow;
