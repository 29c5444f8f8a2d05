/*
 * Checks the resource libraries through their shared instances and through the registry that lists
 * them. One test compares each library's item class and extensions with a table of expected
 * values. The other two let a start or a menu session act on the libraries and judge the outcome
 * by the exit code of a child process, because registration is state shared by the whole process
 * and would carry over from test to test.
 */
#include "interface/InterfaceLibraries.h"

#include "forms/Form.h"
#include "forms/GuiFormsLibrary.h"
#include "graphics/frames/Frame.h"
#include "graphics/sequences/Sequence.h"
#include "graphics/text/Font.h"
#include "objects/libraries/FontLibrary.h"
#include "objects/libraries/FrameLibrary.h"
#include "objects/libraries/SequenceLibrary.h"
#include "objects/libraries/ResourceLibraryRegistry.h"
#include "platform/MessageBox.h"
#include "runtime/files/FileSystem.h"
#include "windows/SkinThemeLibrary.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Keeps the registry's index order, so comparing two of these lists checks order and number as
// well as membership: a library registered twice or too early makes them differ.
std::vector<std::string> RegisteredNames()
{
    CResourceLibraryRegistry& registry = CResourceLibraryRegistry::GetInstance();
    std::vector<std::string> names;
    for (uint32_t i = 0; i < registry.GetCount(); ++i)
        names.push_back(registry.GetItemName(int32_t(i)));
    return names;
}

TEST(ResourceLibraryInstances, EachLibraryHasItsItemClassAndExtensions)
{
    // In the frame row alone the scan and item file extensions differ (TGA and txt), so swapping
    // the two fields in that library would show up here.
    const struct
    {
        CResourceLibraryBase* m_pLibrary;
        CClassDescriptor* m_pItemClass;
        const char* m_ScanExtension;
        const char* m_ItemFileExtension;
        const char* m_CacheExtension;
    } cases[] = {
        {&GetGameInformationLibrary(), CMolvixApplicationInformation::GetStaticDescriptor(), "gameinfo.txt",
         "gameinfo.txt", "property"},
        {&GetApplicationListLibrary(), CMolvixApplicationList::GetStaticDescriptor(), "applicationlist.txt",
         "applicationlist.txt", "property"},
        {&GetManagerInformationLibrary(), CMolvixManagerData::GetStaticDescriptor(), "managerinfo.txt",
         "managerinfo.txt", "property"},
        {&GetAssetVersionLibrary(), CAssetVersionInfo::GetStaticDescriptor(), "version.txt", "version.txt",
         "property"},
        {&GetGuiFormsLibrary(), CForm::GetStaticDescriptor(), "guiform.txt", "guiform.txt", "property"},
        {&GetNameValuePairListLibrary(), CNameValuePairList::GetStaticDescriptor(), "nameval.txt", "nameval.txt",
         "property"},
        {&GetFrameLibrary(), CFrame::GetStaticDescriptor(), "TGA", "txt", "FRAME"},
        {&GetFontLibrary(), CFont::GetStaticDescriptor(), "FONT.TXT", "FONT.TXT", "property"},
        {&GetSequenceLibrary(), CSequence::GetStaticDescriptor(), "", "", "SEQUENCE"},
        {&GetSkinThemeLibrary(), CSkinTheme::GetStaticDescriptor(), "JWindowSkin", "JWindowSkin", "property"},
    };
    for (const auto& c : cases) {
        // The checks below share their source lines across the rows, so the class name tells which
        // library failed.
        SCOPED_TRACE(c.m_pItemClass->GetName());
        // Compares addresses: the library must hold the very descriptor object that the class
        // returns.
        EXPECT_EQ(c.m_pLibrary->GetItemClassDescriptor(), c.m_pItemClass);
        // The comparison is case-sensitive, so "FONT.TXT" and "font.txt" would not match.
        EXPECT_STREQ(c.m_pLibrary->GetParams().m_ScanExtension, c.m_ScanExtension);
        EXPECT_STREQ(c.m_pLibrary->GetParams().m_ItemFileExtension, c.m_ItemFileExtension);
        EXPECT_STREQ(c.m_pLibrary->GetParams().m_CacheExtension, c.m_CacheExtension);
    }
    EXPECT_EQ(GetSequenceLibrary().GetParams().m_Items, ELibraryItems::DashFolders);
}

// 0 when the start registers the six libraries of load time in their order and the
// first menu session the session libraries after them.
int CheckRegistrationOrder()
{
    CTestTempFolder folder;
    CFileSystem::SetDataRoot(folder.Path().c_str());
    StartUpResourceLibraries();
    const std::vector<std::string> atLoad = {
        "Game Information Files", "Application List Files", "Zelmorant Molvix Manager Information Files",
        "Asset Version Files",    "GUI Forms",              "Name Value Pair List Files"};
    // Codes 1 and 2 keep the stages apart: 1 means the start registered something else, 2 means
    // the menu session did.
    if (RegisteredNames() != atLoad)
        return 1;
    OpenMenuSessionLibraries();
    std::vector<std::string> afterSession = atLoad;
    // Built on the load list, so the six earlier names must keep their places and the four new
    // ones follow, ten in all.
    afterSession.insert(afterSession.end(), {"Frames", "Fonts", "Sequences", "Skin Themes"});
    return RegisteredNames() == afterSession ? 0 : 2;
}

// In a process of its own, so no other test has made a library first.
TEST(ResourceLibraryInstances, RegistrationFollowsTheStartThenTheFirstMenuSession)
{
    // This style runs the test binary anew for the child; a plain fork would inherit libraries
    // that earlier tests had made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(CheckRegistrationOrder()), ::testing::ExitedWithCode(0), "");
}

// The two folders differ only in their parents, A and B, and share the last name -Arrow.
TEST(ResourceLibraryInstances, TwoSequencesOfOneLastNameEndTheFirstMenuSession)
{
    // Set again here because GoogleTest restores its flags after each test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Reaching the exit with 0 means that the session opened despite the duplicate, which fails
    // the test; the child must end earlier with 255 and name Arrow on its error stream.
    EXPECT_EXIT(
        {
            CTestTempFolder folder;
            folder.WriteFile("Resources/A/-Arrow/Properties.txt", "");
            folder.WriteFile("Resources/B/-Arrow/Properties.txt", "");
            CFileSystem::SetDataRoot(folder.Path().c_str());
            SetMessageBoxSink(nullptr, nullptr);
            OpenMenuSessionLibraries();
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "Arrow");
}

} // namespace
