#pragma once

#include "interface/AssetVersionInfo.h"
#include "interface/MolvixApplicationInformation.h"
#include "interface/MolvixApplicationList.h"
#include "interface/MolvixManagerData.h"
#include "interface/NameValuePairList.h"
#include "objects/libraries/ResourceLibrary.h"

// The resource libraries of the catalogue, the manager record, the version records and
// the name/value lists, each over the property files of "Resources" that end in its
// extension. Each is built and registered on first use.
CResourceLibrary<CMolvixApplicationInformation>& GetGameInformationLibrary();     // "gameinfo.txt"
CResourceLibrary<CMolvixApplicationList>& GetApplicationListLibrary();            // "applicationlist.txt"
CResourceLibrary<CMolvixManagerData>& GetManagerInformationLibrary();             // "managerinfo.txt"
CResourceLibrary<CAssetVersionInfo>& GetAssetVersionLibrary();                    // "version.txt"
CResourceLibrary<CNameValuePairList>& GetNameValuePairListLibrary();              // "nameval.txt"

// The application list "Main" and the manager record "ZMManagerData": a library
// without it ends the process with the not-found report.
CMolvixApplicationList* GetMainApplicationList();
CMolvixManagerData* GetManagerData();

// Builds the libraries that exist from the library's start, so that they register in
// this order: game information, application list, manager information, asset
// versions, GUI forms, name/value lists, then sequences, fonts and frames (unnamed
// until OpenMenuSessionLibraries). The first initialisation calls it before the
// registered libraries are opened.
void StartUpResourceLibraries();

// The first menu session opens the libraries of its pictures, fonts, animations and
// skins, in this order: "Frames", the TrueType font list, "Fonts", "Sequences" (whose
// last name parts must be unique, or the process ends), the default frame filters,
// "Skin Themes". Registration order is therefore the six libraries of the start, then
// these four.
void OpenMenuSessionLibraries();
