/*
 * Runs the application list, game information and installed version queries against small property
 * files in a temporary data root. A test writes its files with Put, calls Open to point the three
 * shared libraries at their folder, and then asks CApiState or CInstalledVersions. The text
 * builders spell out the property format by hand, so expected values can be compared with the
 * literals in each test.
 */
#include "interface/ApiState.h"
#include "interface/InstalledVersions.h"
#include "interface/InterfaceLibraries.h"
#include "runtime/files/FileSystem.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// An empty featured string leaves its key out, which is not the same as writing an ID of 0. An
// empty vector still writes its array, with nothing inside the block.
std::string ListText(const std::string& featured, const std::vector<int>& top, const std::vector<int>& other)
{
    std::string text = "CMolvixApplicationList\r\n{\r\n";
    if (!featured.empty())
        text += "\tFeatured ApplicationID=" + featured + "\r\n";
    text += "\tTop ApplicationID List=Array\r\n\t{\r\n";
    for (int id : top)
        text += "\t\tTop ApplicationID=" + std::to_string(id) + "\r\n";
    text += "\t}\r\n\tOther ApplicationID List=Array\r\n\t{\r\n";
    for (int id : other)
        text += "\t\tOther ApplicationID=" + std::to_string(id) + "\r\n";
    return text + "\t}\r\n}\r\n";
}

std::string GameText(const std::string& title, int id)
{
    return "CMolvixApplicationInformation\r\n{\r\n\tGame Display Name=" + title +
           "\r\n\tApplicationID=" + std::to_string(id) + "\r\n}\r\n";
}

std::string VersionText(int version)
{
    return "CAssetVersionInfo\r\n{\r\n\tVersion Number=" + std::to_string(version) + "\r\n}\r\n";
}

// The text of the report for an item missing from a library of "Resources".
std::string NotFoundText(const std::string& item, const std::string& list, const std::string& contents)
{
    const std::string r = "Program.EXE";
    // The contents text follows the word "folder" directly, so a caller has to pass its leading
    // line breaks along with it. The wording mirrors the report and has to change together with
    // it.
    return "The game is looking for some data or a file but can not find it.  The item we are looking for is \"" +
           item + "\" which should be in the \"" + list + "\" list located in the \"Resources\" folder" + contents +
           "\r\n\r\nThe item was referenced by \"" + r + "\"" + "\r\n\r\nThis could mean:" +
           "\r\n\r\n   A) You recently got a new file, some art or a new proram EXE, possible \"" + r +
           "\", and the new file requires some other new file, \"" + item +
           "\", to make them work.  You should be able to get these other files by doing a get.  It is also possable "
           "that someone else did not check these files in yet.  If doing a get doesn't fix the problem them find "
           "out who changed \"" +
           r + "\" and ask them to add the new \"" + item + "\" files." + "\r\n\r\n or" +
           "\r\n\r\n   B) You (or someone else) deleted \"" + item + "\" but it is being used by \"" + r +
           "\".  You need to un-delete \"" + item + "\" or manually edit the text for \"" + r +
           "\" to make it no longer reference \"" + item + "\"";
}

// A data root of loose files with the catalogue libraries opened on its "Resources".
class Catalogue : public ::testing::Test
{
protected:
    Catalogue()
    {
        CFileSystem::Reset();
        CFileSystem::SetDataRoot(m_Root.Path().c_str());
    }
    // The body runs before m_Root is destroyed, so the file system is reset while the folder still
    // exists.
    ~Catalogue() override { CFileSystem::Reset(); }

    void Put(const std::string& name, const std::string& text) { m_Root.WriteFile("Resources/" + name, text); }
    // The libraries outlive a single test, so each test points them at its own folder again, after
    // its files are written.
    static void Open()
    {
        GetApplicationListLibrary().SetSource(nullptr, "Resources", 0);
        GetGameInformationLibrary().SetSource(nullptr, "Resources", 0);
        GetAssetVersionLibrary().SetSource(nullptr, "Resources", 0);
    }
    static const CApiState& State() { return CApiState::GetInstance(); }

    CTestTempFolder m_Root;
};

// Ten indexes run past the end of both lists: with three top entries index 4 gives 4 modulo 3 = 1,
// so 12, and with two other entries index 9 gives 1, so 22. The largest index also checks that the
// remainder is unsigned, since -1 would not lead to entry 0.
TEST_F(Catalogue, ListQueriesTakeTheIndexModuloTheLength)
{
    Put("Main.applicationlist.txt", ListText("1002", {11, 12, 13}, {21, 22}));
    Open();
    std::vector<uint32_t> top;
    std::vector<uint32_t> other;
    for (uint32_t i = 0; i < 10; ++i) {
        top.push_back(State().GetTopApplicationID(i));
        other.push_back(State().GetOtherApplicationID(i));
    }
    EXPECT_EQ(top, (std::vector<uint32_t>{11, 12, 13, 11, 12, 13, 11, 12, 13, 11}));
    EXPECT_EQ(other, (std::vector<uint32_t>{21, 22, 21, 22, 21, 22, 21, 22, 21, 22}));
    EXPECT_EQ(State().GetTopApplicationID(0xFFFFFFFFu), 11u) << "4294967295 modulo 3 is 0";
    EXPECT_EQ(State().GetFeaturedApplicationID(), 1002u);
}

// No remainder can be taken by a length of zero, so an empty list has to be handled before the
// modulo and gives 0. The lower-case file name also has to satisfy the lookup of "Main", which is
// fatal when nothing matches.
TEST_F(Catalogue, AListWithoutEntriesOrFeaturedGameGivesZero)
{
    Put("main.applicationlist.txt", ListText("", {}, {}));
    Open();
    EXPECT_EQ(State().GetFeaturedApplicationID(), 0u);
    EXPECT_EQ(State().GetTopApplicationID(4), 0u);
    EXPECT_EQ(State().GetOtherApplicationID(0), 0u);
}

// Another list is present so that the report has contents to show, numbered from 0.
TEST_F(Catalogue, AMissingMainListIsFatal)
{
    Put("Other.applicationlist.txt", ListText("1", {1}, {1}));
    Open();
    ZM_EXPECT_FATAL_REPORT(State().GetFeaturedApplicationID(), "Fatal Not Found Error",
                           NotFoundText("Main", "Application List Files",
                                        "\r\n\r\nThat list does contain the following items but \"Main\" is "
                                        "missing:\r\n 0) Other")
                               .c_str());
}

// Bravo is written before Alpha, yet Alpha wins for ID 7, so the order of creation does not
// decide. An ID without a record gives null instead of a fatal report.
TEST_F(Catalogue, TheFirstGameRecordOfAnIdInLibraryOrderWins)
{
    Put("Bravo.gameinfo.txt", GameText("Bravo", 7));
    Put("Alpha.gameinfo.txt", GameText("Alpha", 7));
    Put("Charlie.gameinfo.txt", GameText("Charlie", 8));
    Open();
    const CMolvixApplicationInformation* seven = State().FindApplicationInformation(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_STREQ(seven->m_GameDisplayName.GetText(), "Alpha");
    const CMolvixApplicationInformation* eight = State().FindApplicationInformation(8);
    ASSERT_NE(eight, nullptr);
    EXPECT_STREQ(eight->m_GameDisplayName.GetText(), "Charlie");
    EXPECT_EQ(State().FindApplicationInformation(9), nullptr);
}

// The installed versions are read once per process: each case runs in a child.
TEST_F(Catalogue, InstalledVersionsAreThoseOfTheVersionRecords)
{
    Put("Molvix.version.txt", VersionText(4));
    Put("Application.version.txt", VersionText(2));
    Open();
    // A failed EXPECT inside the child would not reach the parent, so the checks are folded into
    // the exit code. No Channel record is written, and its version is then 0 with the text "0".
    EXPECT_EXIT(
        {
            const CInstalledVersions& versions = CInstalledVersions::GetInstance();
            const bool ok = versions.GetMolvixVersion() == 4 && versions.GetApplicationVersion() == 2 &&
                            versions.GetChannelVersion() == 0 && versions.GetMolvixVersionText() == "4" &&
                            versions.GetApplicationVersionText() == "2" && versions.GetChannelVersionText() == "0";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The record holds -1, which has to come back as -1 in both number and text, not as 4294967295.
// The Application record is absent here without harm.
TEST_F(Catalogue, InstalledVersionsComparedAsSignedNumbers)
{
    Put("Molvix.version.txt", VersionText(-1));
    Put("Channel.version.txt", VersionText(7));
    Open();
    EXPECT_EXIT(
        {
            const CInstalledVersions& versions = CInstalledVersions::GetInstance();
            std::exit(versions.GetMolvixVersion() == -1 && versions.GetMolvixVersionText() == "-1" &&
                              versions.GetChannelVersion() == 7
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A Channel record alone is not enough: the Application and Channel records may be absent, but a
// missing Molvix record is fatal.
TEST_F(Catalogue, InstalledVersionsNeedTheProductsRecord)
{
    Put("Channel.version.txt", VersionText(1));
    Open();
    ZM_EXPECT_FATAL_REPORT(CInstalledVersions::GetInstance(), "Fatal Not Found Error",
                           NotFoundText("Molvix", "Asset Version Files",
                                        "\r\n\r\nThat list does contain the following items but \"Molvix\" is "
                                        "missing:\r\n 0) Channel")
                               .c_str());
}

} // namespace
