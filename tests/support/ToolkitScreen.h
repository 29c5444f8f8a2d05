#pragma once

// A screen window of the toolkit made as a menu session makes its own, for tests and
// fuzz targets that drive windows without a session; header-only, so the fuzz targets
// take it without the test support library.

#include "graphics/frames/FrameInterface.h"
#include "graphics/text/Font.h"
#include "windows/JWindow.h"
#include "windows/KeyboardState.h"
#include "windows/MouseState.h"
#include "windows/ScreenWindow.h"

// The toolkit's process-wide input state as a new screen should find it and an ended
// one should leave it: no pointer, key or button held.
inline void ClearToolkitInput()
{
    CMouseState::GetInstance().Reset();
    CKeyboardState::GetInstance().ClearAll();
    CScreenWindow::SetPreviousButtons(0);
}

// A new screen over the target. As a menu session does, the default font is set before
// the screen is made, so the screen and its children carry it, and the screen sets the
// default bevel from its font, as the first window would.
inline CScreenWindow* MakeToolkitScreen(CFrameInterface* target, CFont* font)
{
    ClearToolkitInput();
    g_KeyboardNavigation = false;
    g_DefaultWindowFont = font;
    SetDefaultBevelThickness(-1);
    return new CScreenWindow(target, font);
}
