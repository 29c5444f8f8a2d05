#pragma once

#include "graphics/text/Font.h"
#include "objects/libraries/FrameLibrary.h"
#include "objects/libraries/ResourceLibrary.h"
#include "objects/libraries/SequenceLibrary.h"

// The libraries of the menus' pictures, fonts and animations. Each is built unnamed
// and unregistered on first use; the first menu session opens them
// (OpenMenuSessionLibraries), which names and registers them.
CFrameLibrary& GetFrameLibrary();                // "Frames": TGA items, frames from "Cache"
CResourceLibrary<CFont>& GetFontLibrary();       // "Fonts": "FONT.TXT" files
CSequenceLibrary& GetSequenceLibrary();          // "Sequences": the "-" item folders
