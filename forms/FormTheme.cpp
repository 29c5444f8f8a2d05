/*
 * Gives each caller a new theme window made from the skin name.
 */
#include "forms/FormTheme.h"

#include "windows/ThemeWindow.h"

CJWindow* NewFormThemeWindow(const CStr& skinName) { return new CJThemeWindow(skinName.GetText()); }
