/*
 * Shares one function-local library object among all callers.
 */
#include "forms/GuiFormsLibrary.h"

CResourceLibrary<CForm>& GetGuiFormsLibrary()
{
    static CResourceLibrary<CForm> library("GUI Forms", "Resources", LibraryOfFiles("guiform.txt"));
    return library;
}
