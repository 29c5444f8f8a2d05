/*
 * Keeps five resource libraries as function-local statics, which the first call of an accessor
 * builds and later calls return. ZM_Initialize has StartUpResourceLibraries make those first calls
 * before it opens the registered libraries. A menu session later gives the frame, font, sequence
 * and skin theme libraries their sources. Two getters fetch single required records by name.
 */
#include "interface/InterfaceLibraries.h"

#include "forms/GuiFormsLibrary.h"
#include "graphics/frames/StandAloneFrame.h"
#include "graphics/text/TrueTypeFontList.h"
#include "objects/libraries/FontLibrary.h"
#include "objects/libraries/FrameLibrary.h"
#include "objects/libraries/SequenceLibrary.h"
#include "windows/SkinThemeLibrary.h"

namespace {

constexpr char kFolder[] = "Resources";

} // namespace

CResourceLibrary<CMolvixApplicationInformation>& GetGameInformationLibrary()
{
    static CResourceLibrary<CMolvixApplicationInformation> library("Game Information Files", kFolder,
                                                                   LibraryOfFiles("gameinfo.txt"));
    return library;
}

CResourceLibrary<CMolvixApplicationList>& GetApplicationListLibrary()
{
    static CResourceLibrary<CMolvixApplicationList> library("Application List Files", kFolder,
                                                            LibraryOfFiles("applicationlist.txt"));
    return library;
}

CResourceLibrary<CMolvixManagerData>& GetManagerInformationLibrary()
{
    static CResourceLibrary<CMolvixManagerData> library("Zelmorant Molvix Manager Information Files", kFolder,
                                                        LibraryOfFiles("managerinfo.txt"));
    return library;
}

CResourceLibrary<CAssetVersionInfo>& GetAssetVersionLibrary()
{
    static CResourceLibrary<CAssetVersionInfo> library("Asset Version Files", kFolder, LibraryOfFiles("version.txt"));
    return library;
}

CResourceLibrary<CNameValuePairList>& GetNameValuePairListLibrary()
{
    static CResourceLibrary<CNameValuePairList> library("Name Value Pair List Files", kFolder,
                                                        LibraryOfFiles("nameval.txt"));
    return library;
}

// Looked up afresh on each call: reopening the library deletes its records, so a kept pointer
// would dangle.
CMolvixApplicationList* GetMainApplicationList()
{
    CResourceLibrary<CMolvixApplicationList>& library = GetApplicationListLibrary();
    return library.GetItem(library.FindOrDie("Main"));
}

CMolvixManagerData* GetManagerData()
{
    CResourceLibrary<CMolvixManagerData>& library = GetManagerInformationLibrary();
    return library.GetItem(library.FindOrDie("ZMManagerData"));
}

void StartUpResourceLibraries()
{
    // The returned references are dropped; the calls matter for building each library, so
    // reordering them changes the registration order.
    GetGameInformationLibrary();
    GetApplicationListLibrary();
    GetManagerInformationLibrary();
    GetAssetVersionLibrary();
    GetGuiFormsLibrary();
    GetNameValuePairListLibrary();
    // Unnamed until the first menu session opens them.
    GetSequenceLibrary();
    GetFontLibrary();
    GetFrameLibrary();
}

// ZM_EnterMenuSession calls this while m_FirstSessionPending is set. ZM_Initialize sets that flag
// again, so a process that initialises twice can come here twice, with libraries that already have
// a source.
void OpenMenuSessionLibraries()
{
    GetFrameLibrary().SetSource("Frames", kFolder, 0);
    LoadTrueTypeFontList();
    GetFontLibrary().SetSource("Fonts", kFolder, 0);
    GetSequenceLibrary().SetSource("Sequences", kFolder, 0);
    // Must follow SetSource, which gives the library the sequences to compare.
    GetSequenceLibrary().CheckForDuplicateNames();
    GetFrameLibrary().SetLoadFilters(GetDefaultFrameLoadFilters());
    GetSkinThemeLibrary().SetSource("Skin Themes", kFolder, 0);
}
