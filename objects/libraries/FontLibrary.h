#pragma once

#include "graphics/text/Font.h"
#include "objects/libraries/ResourceLibrary.h"

// The one "Fonts" library: the fonts of the "FONT.TXT" property files, built unnamed on
// first use and opened by the first menu session.
CResourceLibrary<CFont>& GetFontLibrary();
