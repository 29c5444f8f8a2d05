#pragma once

// The sample install the build makes, as a menu session opens it: the product archive
// build/sample-install/game/Molvix.dat (the pictures the build drew, the sample skin
// and font files) mounted over the data root, and the "Frames", "Fonts" and "Skin
// Themes" libraries opened on "Resources", with the window textures from the frames
// library.

#include "objects/libraries/FontLibrary.h"
#include "objects/libraries/FrameLibrary.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "windows/AlphaSkinTheme.h"
#include "windows/JWindow.h"
#include "windows/SkinThemeLibrary.h"

#include <string>

namespace zmtest {

inline std::string SampleArchivePath()
{
    return std::string(ZM_BINARY_DIR) + "/sample-install/game/Molvix.dat";
}

// False when the build made no sample install.
inline bool MountSampleArchive()
{
    const std::string archive = SampleArchivePath();
    if (!CArchiveMountTable::GetInstance().Mount(archive.c_str(), true, false, "/", false, FILE_ABSOLUTE))
        return false;
    // Archives mounted after start-up are read only when start-up mounted one.
    CFileSystem::SetArchivesMountedFlag();
    return true;
}

// The session's order: frames, fonts, skins; the window textures are looked up again
// by the next window.
inline void OpenSampleLibraries()
{
    GetFrameLibrary().SetSource("Frames", "Resources", 0);
    GetFontLibrary().SetSource("Fonts", "Resources", 0);
    GetSkinThemeLibrary().SetSource("Skin Themes", "Resources", 0);
    SetWindowTextureLibraries(&GetFrameLibrary(), &GetFrameLibrary());
    ForgetWindowTextures();
}

// Nothing loaded stays behind for the next test.
inline void CloseSampleLibraries()
{
    GetSkinThemeLibrary().Clear();
    GetFontLibrary().Clear();
    GetFrameLibrary().Clear();
    SetWindowTextureLibraries(nullptr, nullptr);
    ForgetWindowTextures();
}

// The sample's "Plain" skin; null when it is missing or not an alpha skin.
inline CJWindowAlphaTheme* FindPlainSkin()
{
    CSkinTheme* theme = FindSkinTheme("Plain");
    return theme && theme->IsKindOf(CJWindowAlphaTheme::GetStaticDescriptor()) ? static_cast<CJWindowAlphaTheme*>(theme)
                                                                               : nullptr;
}

} // namespace zmtest
