/*
 * Holds the menus' three libraries as function statics, each constructed when its function is
 * first called and shared by all later callers.
 */
#include "objects/libraries/MenuLibraries.h"

#include "graphics/frames/StandAloneFrame.h"

CFrameLibrary& GetFrameLibrary()
{
    static CFrameLibrary library(CStandAloneFrame::GetStaticDescriptor());
    return library;
}

CResourceLibrary<CFont>& GetFontLibrary()
{
    static CResourceLibrary<CFont> library(LibraryOfFiles("FONT.TXT"));
    return library;
}

CSequenceLibrary& GetSequenceLibrary()
{
    static CSequenceLibrary library;
    return library;
}
