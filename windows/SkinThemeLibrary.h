#pragma once

#include "objects/libraries/ResourceLibrary.h"
#include "windows/SkinTheme.h"

// The "Skin Themes" library: one theme object per "*.JWindowSkin" property file (the
// "Cache/*.property" files when the folder has none), loaded when first asked for.
// Built unnamed on first use; the first menu session opens it on "Resources". An item
// whose file names a class that is not a skin theme gets no object.
CResourceLibrary<CSkinTheme>& GetSkinThemeLibrary();

// The skin of that name (ignoring case). An unknown name takes the library's first
// skin and says so in one line of debugger output; null when the library holds no
// skin or the skin does not load.
CSkinTheme* FindSkinTheme(const char* name);
