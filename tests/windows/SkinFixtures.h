#pragma once

// The skins of the sample install for the skin tests: a data root over the product
// archive the build made (build/sample-install/game/Molvix.dat, with the pictures the
// build packed, the sample skin and font files and the faces besides the default one),
// the DejaVu fonts standing in for the default face, and the "Frames", "Fonts" and
// "Skin Themes" libraries opened on "Resources" as a menu session opens them. The
// window textures come from the frames library.

#include "objects/libraries/FrameLibrary.h"
#include "tests/graphics/text/FontFixtures.h"
#include "tests/support/SampleInstall.h"
#include "windows/AlphaSkinTheme.h"
#include "windows/SkinThemeLibrary.h"

#include <gtest/gtest.h>

#include <string>

class CSampleSkinTest : public CFontDataTest
{
protected:
    void SetUp() override
    {
        CFontDataTest::SetUp();
        ASSERT_TRUE(zmtest::MountSampleArchive())
            << "the sample install is made by the build: " << zmtest::SampleArchivePath();
        // The archive's faces join the list, as a session lists them.
        ListSessionFonts();
        OpenLibraries();
        m_FontBefore = g_DefaultWindowFont;
    }
    void TearDown() override
    {
        g_DefaultWindowFont = m_FontBefore;
        CloseLibraries();
        CFontDataTest::TearDown();
    }

    static void OpenLibraries() { zmtest::OpenSampleLibraries(); }
    static void CloseLibraries() { zmtest::CloseSampleLibraries(); }

    static CJWindowAlphaTheme* Plain() { return zmtest::FindPlainSkin(); }
    static CSkinTheme* Classic() { return FindSkinTheme("Classic"); }

    static CFrame* Frame(const char* name)
    {
        const int32_t index = GetFrameLibrary().FindItem(CStr(name));
        return index < 0 ? nullptr : GetFrameLibrary().GetItem(index);
    }

    CFont* m_FontBefore = nullptr;
};
