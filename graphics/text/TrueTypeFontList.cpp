/*
 * Keeps one process-wide list of font files, created when first asked for and filled from disk by
 * a separate, one-time load.
 */
#include "graphics/text/TrueTypeFontList.h"

#include "runtime/files/FileList.h"
#include "runtime/files/FileSearchSpec.h"

CFileList& GetTrueTypeFontList()
{
    static CFileList s_List;
    return s_List;
}

void LoadTrueTypeFontList()
{
    static bool s_Loaded = false;
    if (s_Loaded)
        return;
    s_Loaded = true;
    CFileSearchSpec spec;
    spec.SetFolderAndExtension("Resources/", "ttf");
    GetTrueTypeFontList().Fill(spec, 0);
}
