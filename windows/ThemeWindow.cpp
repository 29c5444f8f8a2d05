/*
 * Looks the skin up during construction; SetTheme is called only when one is found.
 */
#include "windows/ThemeWindow.h"

#include "windows/SkinThemeLibrary.h"

CJThemeWindow::CJThemeWindow(const char* skinName) : CJWindow(nullptr, nullptr)
{
    if (CSkinTheme* theme = FindSkinTheme(skinName))
        SetTheme(theme);
}

CJThemeWindow::~CJThemeWindow() = default;
