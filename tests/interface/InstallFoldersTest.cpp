/*
 * Checks which folder the library takes as its shared install folder, and the folders and registry
 * keys built from names and IDs. Most tests write a value into the test registry through
 * CRegistryStore and then call the getter, so the write has to come before the call. A usable
 * machine-wide ProgramFilesDir decides the folder; otherwise the program-files folder from the
 * environment does, and /opt comes last. The table covers the registry value itself, the single
 * tests the fallback order and the paths and channel numbers derived from it.
 */
#include "interface/InstallFolders.h"

#include "interface/RegistryKeys.h"
#include "platform/RegistryStore.h"
#include "runtime/strings/Str.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char kProgramFilesKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

struct CFolderCase
{
    const char* m_Name;
    const char* m_ProgramFiles; // null: no value at all
    const char* m_Expected;     // null: the machine's, below the program-files folder a test stands in for it
};

// Where the shared install folder falls back to in a test: never the machine's own.
std::string MachinesSharedFolder() { return ZmUnnamedProgramFilesFolder() + "/ZelmorantMolvix"; }

class SharedInstallFolder : public ::testing::TestWithParam<CFolderCase>
{
};

TEST_P(SharedInstallFolder, ComesFromTheMachinesProgramFilesSetting)
{
    const CFolderCase& c = GetParam();
    // A null row writes nothing, which keeps "Absent" a different case from "Empty", where the
    // value exists but holds no text. Both must end at the fallback.
    if (c.m_ProgramFiles) {
        ASSERT_TRUE(CRegistryStore::WriteString(ERegistryHive::LocalMachine, kProgramFilesKey, "ProgramFilesDir",
                                                c.m_ProgramFiles));
    }
    EXPECT_EQ(std::string(GetSharedInstallFolder().GetText()), c.m_Expected ? c.m_Expected : MachinesSharedFolder());
}

// The slash and 258 letters make 259 characters. The shared folder appends 16 more, so the
// expected result has 275 and the 260-byte limit applies to the value read, not to the path built
// from it. The strings live at namespace scope because the table keeps their c_str() pointers,
// which must stay valid while the tests run.
const std::string kLongFolder = "/" + std::string(258, 'x');
const std::string kLongFolderShared = kLongFolder + "/ZelmorantMolvix";
// One character more: 260 and the terminator need 261 bytes. The value must then count as missing,
// since a truncated path would name a different folder.
const std::string kLongestFolder = "/" + std::string(259, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, SharedInstallFolder,
    ::testing::Values(CFolderCase{"Absent", nullptr, nullptr},
                      CFolderCase{"Empty", "", nullptr},
                      CFolderCase{"LinuxFolder", "/srv/games", "/srv/games/ZelmorantMolvix"},
                      CFolderCase{"BackslashesReadAsSlashes", "\\srv\\games", "/srv/games/ZelmorantMolvix"},
                      // 259 characters and the terminator fill the 260 bytes the value is read into.
                      CFolderCase{"JustFits", kLongFolder.c_str(), kLongFolderShared.c_str()},
                      CFolderCase{"TooLongToRead", kLongestFolder.c_str(), nullptr}),
    [](const ::testing::TestParamInfo<CFolderCase>& info) { return std::string(info.param.m_Name); });

TEST(SharedInstallFolder, TheUsersProgramFilesSettingDoesNotCount)
{
    // An absolute folder, so it would be accepted if the user's hive were consulted at all.
    ASSERT_TRUE(CRegistryStore::WriteString(ERegistryHive::CurrentUser, kProgramFilesKey, "ProgramFilesDir", "/home"));
    EXPECT_EQ(std::string(GetSharedInstallFolder().GetText()), MachinesSharedFolder());
}

// With no folder named anywhere (no registry value, and no absolute program-files
// folder in the environment), the shared install folder is the machine's /opt one,
// and the first time says so.
TEST(SharedInstallFolder, WithNoFolderNamedItIsTheMachinesOwnAndSaidOnce)
{
    ZmExpectDebugOutput("ZelmorantMolvix: the registry names no ProgramFilesDir, so the shared install folder is the "
                        "machine's /opt/ZelmorantMolvix; sessions read it and create and fill it.\n");
    // Three lookups against one expected message, so a notice repeated on each call would fail the
    // test. The cast gives the list a single element type; a bare nullptr beside string literals
    // would not compile.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/folder"}) {
        const CTestEnvironmentVariable programFiles("ZELMORANTMOLVIX_PROGRAM_FILES_DIR", value);
        EXPECT_STREQ(GetSharedInstallFolder().GetText(), "/opt/ZelmorantMolvix");
    }
    // Set after /opt has already been answered, so that earlier answer must not be kept for later
    // calls.
    const CTestEnvironmentVariable programFiles("ZELMORANTMOLVIX_PROGRAM_FILES_DIR", "/srv/games");
    EXPECT_STREQ(GetSharedInstallFolder().GetText(), "/srv/games/ZelmorantMolvix");
}

TEST(SharedInstallFolder, ProductAndChannelFoldersLieBelowIt)
{
    ASSERT_TRUE(CRegistryStore::WriteString(ERegistryHive::LocalMachine, kProgramFilesKey, "ProgramFilesDir", "/pf"));
    EXPECT_STREQ(GetSharedProductFolder().GetText(), "/pf/ZelmorantMolvix/Molvix");
    EXPECT_STREQ(GetSharedChannelFolder(7).GetText(), "/pf/ZelmorantMolvix/Channels/7");
    EXPECT_STREQ(GetSharedChannelFolder(-2).GetText(), "/pf/ZelmorantMolvix/Channels/-2");
}

TEST(SharedInstallFolder, PercentSignsInTheFolderStay)
{
    // The folder holds "%d" and "%u", which would be replaced if the path were ever used as a
    // format string instead of an argument.
    ASSERT_TRUE(CRegistryStore::WriteString(ERegistryHive::LocalMachine, kProgramFilesKey, "ProgramFilesDir",
                                            "/srv/100%done %u"));
    EXPECT_STREQ(GetSharedChannelFolder(7).GetText(), "/srv/100%done %u/ZelmorantMolvix/Channels/7");
}

TEST(RegistryKeys, TheApplicationKeyIsTheProductKeyAndTheID)
{
    // The product key ends in a backslash, so the ID follows it directly; the application key has
    // none at its end.
    EXPECT_STREQ(GetGlobalRegistryKey().GetText(), "SOFTWARE\\ZelmorantMolvix\\");
    EXPECT_STREQ(GetApplicationRegistryKey(1001).GetText(), "SOFTWARE\\ZelmorantMolvix\\1001");
    EXPECT_STREQ(GetApplicationRegistryKey(-1).GetText(), "SOFTWARE\\ZelmorantMolvix\\-1");
}

TEST(RegistryKeys, TheChannelIsTheApplicationsOverrideElseTheDefault)
{
    EXPECT_EQ(GetChannelID(1001, 3), 3);
    ASSERT_TRUE(CRegistryStore::WriteDword(ERegistryHive::CurrentUser, "SOFTWARE\\ZelmorantMolvix\\1001", "ChannelID", 7));
    EXPECT_EQ(GetChannelID(1001, 3), 7);
    EXPECT_EQ(GetChannelID(1002, 3), 3);
    // The user's 7 is still stored here, so the result shows the order of the hives as well as the
    // handling of 0.
    ASSERT_TRUE(CRegistryStore::WriteDword(ERegistryHive::LocalMachine, "SOFTWARE\\ZelmorantMolvix\\1001", "ChannelID", 0));
    EXPECT_EQ(GetChannelID(1001, 3), 0) << "a 0 found is a channel, and the machine's value wins";
}

} // namespace
