/*
 * Builds the font library on the first call and returns the same object afterwards.
 */
#include "objects/libraries/FontLibrary.h"

CResourceLibrary<CFont>& GetFontLibrary()
{
    static CResourceLibrary<CFont> library(LibraryOfFiles("FONT.TXT"));
    return library;
}
