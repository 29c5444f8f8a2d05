#pragma once

#include "windows/JWindow.h"

// An invisible window that only carries a skin theme: windows built with it as their
// parent take its theme (it does not become their parent). It is never added to a
// tree; its maker deletes it once the windows are built.
class CJThemeWindow : public CJWindow
{
public:
    // The skin of that name, as FindSkinTheme finds it; without one, the classic theme.
    explicit CJThemeWindow(const char* skinName);
    ~CJThemeWindow() override;
};
