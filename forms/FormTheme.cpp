#include "forms/FormTheme.h"

#include "windows/JWindow.h"

CJWindow* NewFormThemeWindow(const CStr&) { return nullptr; }
