#pragma once

// The skins of the sample install for the skin tests: a data root over the product
// archive the build made (build/sample-install/game/Molvix.dat, with the pictures the
// build drew and the sample skin and font files), the DejaVu fonts the sample fonts
// name, and the "Frames", "Fonts" and "Skin Themes" libraries opened on "Resources"
// as a menu session opens them. The window textures come from the frames library.

#include "objects/libraries/FontLibrary.h"
#include "objects/libraries/FrameLibrary.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/OpenFlags.h"
#include "tests/graphics/text/FontFixtures.h"
#include "windows/AlphaSkinTheme.h"
#include "windows/JWindow.h"
#include "windows/SkinThemeLibrary.h"

#include <gtest/gtest.h>

#include <string>

class CSampleSkinTest : public CFontDataTest
{
protected:
    void SetUp() override
    {
        CFontDataTest::SetUp();
        const std::string archive = std::string(ZM_BINARY_DIR) + "/sample-install/game/Molvix.dat";
        ASSERT_TRUE(CArchiveMountTable::GetInstance().Mount(archive.c_str(), true, false, "/", false, FILE_ABSOLUTE))
            << "the sample install is made by the build: " << archive;
        // Archives mounted after start-up are read only when start-up mounted one.
        CFileSystem::SetArchivesMountedFlag();
        OpenLibraries();
        m_FontBefore = g_DefaultWindowFont;
    }
    void TearDown() override
    {
        g_DefaultWindowFont = m_FontBefore;
        CloseLibraries();
        CFontDataTest::TearDown();
    }

    // The session's order: frames, fonts, skins; the window textures are looked up
    // again by the next window.
    static void OpenLibraries()
    {
        GetFrameLibrary().SetSource("Frames", "Resources", 0);
        GetFontLibrary().SetSource("Fonts", "Resources", 0);
        GetSkinThemeLibrary().SetSource("Skin Themes", "Resources", 0);
        SetWindowTextureLibraries(&GetFrameLibrary(), &GetFrameLibrary());
        ForgetWindowTextures();
    }
    // Nothing loaded stays behind for the next test.
    static void CloseLibraries()
    {
        GetSkinThemeLibrary().Clear();
        GetFontLibrary().Clear();
        GetFrameLibrary().Clear();
        SetWindowTextureLibraries(nullptr, nullptr);
        ForgetWindowTextures();
    }

    static CJWindowAlphaTheme* Plain()
    {
        CSkinTheme* theme = FindSkinTheme("Plain");
        return theme && theme->IsKindOf(CJWindowAlphaTheme::GetStaticDescriptor())
                   ? static_cast<CJWindowAlphaTheme*>(theme)
                   : nullptr;
    }
    static CSkinTheme* Classic() { return FindSkinTheme("Classic"); }

    static CFrame* Frame(const char* name)
    {
        const int32_t index = GetFrameLibrary().FindItem(CStr(name));
        return index < 0 ? nullptr : GetFrameLibrary().GetItem(index);
    }

    CFont* m_FontBefore = nullptr;
};
