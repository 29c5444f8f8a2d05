/*
 * Calls the update code directly, in the test's own process, on a game folder and a shared install
 * folder that CUpdateFolders lays out. A typical test writes signed sets at chosen versions, calls
 * SyncWithSharedInstallFolder, and compares "Update/", "Backup/", the shared manifests and the
 * debugger lines with a table row. A newer shared set is staged after a backup, an older one is
 * replaced by the installed set, and the installed files stay as they are until ApplyStagedSets
 * runs. The update code remembers within a process what it staged and reported, so tests call
 * ForgetUpdateState where a new process should begin.
 */
#include "host/StagedUpdate.h"
#include "interface/ApiState.h"
#include "interface/RegistryKeys.h"
#include "interface/SharedFolderSync.h"
#include "interface/UpdateStaging.h"
#include "runtime/os/RegistryNumbers.h"
#include "tests/interface/UpdateTestSupport.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/StoredZip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using CNames = std::vector<std::string>;

// The lists are compared element by element, so their names must stand in the order in which
// FilesIn returns them, not just be complete.
const CNames kNothing = {};
// A staged set is the signed set itself plus a .staged file, which the sets in the backup and in
// the shared folder do not have.
const CNames kStagedProduct = {"Molvix.dat", "Molvix.manifest", "Molvix.manifest.sig", "Molvix.staged",
                               kTestLibraryName};
const CNames kStagedChannel = {"Channel.dat", "Channel.manifest", "Channel.manifest.sig", "Channel.staged"};
const CNames kStagedBoth = {"Channel.dat",  "Channel.manifest",    "Channel.manifest.sig",
                            "Channel.staged", "Molvix.dat",        "Molvix.manifest",
                            "Molvix.manifest.sig", "Molvix.staged", kTestLibraryName};
// The backup takes in the whole install and not just the set about to be replaced: staging the
// channel alone still expects the product and the application here.
const CNames kBackupAll = {"Application.dat",     "Application.manifest", "Application.manifest.sig",
                           "Channel.dat",         "Channel.manifest",     "Channel.manifest.sig",
                           "Molvix.dat",          "Molvix.manifest",      "Molvix.manifest.sig",
                           kTestLibraryName};
// Application.dat is optional: an install without it is backed up with what it has, and the
// staging goes ahead.
const CNames kBackupWithoutApplication = {"Channel.dat", "Channel.manifest",    "Channel.manifest.sig",
                                          "Molvix.dat",  "Molvix.manifest",     "Molvix.manifest.sig",
                                          kTestLibraryName};

// Names each instance of a table after its case.
template <typename Case> std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.m_Name; }

// The game's product at the installed version with its channel, and a signed shared
// product at the shared version (none for 0).
void WriteGameAndSharedProduct(CUpdateFolders& folders, int32_t installed, int32_t shared)
{
    // The channel stays at version 1 and no shared channel is written, so the product's two
    // versions alone decide whether anything is staged.
    folders.WriteSet(folders.Game(), "Molvix", installed);
    folders.WriteSet(folders.Game(), "Channel", 1);
    if (shared)
        folders.WriteSet(folders.SharedProduct(), "Molvix", shared);
}

struct CSyncCase
{
    const char* m_Name;
    int32_t m_SharedProduct; // 0: no shared product set
    int32_t m_LocalProduct;
    int32_t m_SharedChannel; // 0: no shared channel set
    int32_t m_LocalChannel;
    // Whether the game also has an application set, always at version 2. It shows up only in the
    // backup.
    bool m_Application;
    bool m_SharedWritable;
    ESigning m_SharedSigning; // of the shared product set
    int32_t m_SharedArchived; // the version the shared product archive claims inside; -1: its signed one
    // What the call returns: true when a set is staged for the next start, false when it only
    // published or did nothing.
    bool m_Result;
    // The exact contents expected in "Update/" and "Backup/". A file too many fails the case just
    // as a missing one does.
    CNames m_Update;
    CNames m_Backup;
    int32_t m_SharedProductAfter; // signed version in the shared product folder afterwards; 0: none
    int32_t m_SharedChannelAfter;
    const char* m_DebugLine; // part of a debugger-output line the call must write; empty: none asked
};

using SharedFolderSync = ::testing::TestWithParam<CSyncCase>;

// Each row sets up both sides, makes one call and then checks every place the call could have
// written to, including the ones that must stay untouched.
TEST_P(SharedFolderSync, StagesOnlyNewerSignedSetsAndPublishesOlderOnes)
{
    const CSyncCase& c = GetParam();
    CUpdateFolders folders;
    folders.WriteSet(folders.Game(), "Molvix", c.m_LocalProduct);
    folders.WriteSet(folders.Game(), "Channel", c.m_LocalChannel);
    if (c.m_Application)
        folders.WriteSet(folders.Game(), "Application", 2);
    if (!c.m_SharedWritable) {
        // A file where the shared install folder should be: nothing can be made there.
        fs::create_directories(folders.ProgramFiles());
        // A row with this switched off needs both shared versions at 0, because WriteSet could not
        // make its folders below a plain file. The stream is a temporary, so the file is closed by
        // the end of this statement.
        std::ofstream(folders.ProgramFiles() + "/ZelmorantMolvix") << "not a folder";
    }
    if (c.m_SharedProduct)
        folders.WriteSet(folders.SharedProduct(), "Molvix", c.m_SharedProduct, c.m_SharedSigning, c.m_SharedArchived);
    if (c.m_SharedChannel)
        folders.WriteSet(folders.SharedChannel(), "Channel", c.m_SharedChannel);
    // Taken once the whole setup is done, so that the later comparison covers the sync alone.
    const auto installed = folders.Snapshot();

    EXPECT_EQ(SyncWithSharedInstallFolder(), c.m_Result);

    EXPECT_EQ(folders.FilesIn("Update"), c.m_Update);
    EXPECT_EQ(folders.FilesIn("Backup"), c.m_Backup);
    // Shows the publishing direction. With 3 shared and 4 installed the shared manifest must say 4
    // afterwards; with 5 shared and 4 installed it must still say 5.
    EXPECT_EQ(folders.ManifestVersion(folders.SharedProduct(), "Molvix"), c.m_SharedProductAfter);
    EXPECT_EQ(folders.ManifestVersion(folders.SharedChannel(), "Channel"), c.m_SharedChannelAfter);
    EXPECT_EQ(folders.Snapshot(), installed) << "the installed files never change";
    // Which files were staged is settled above. This asks the applier's own check whether the next
    // start would find either set broken; having no staged set is fine.
    for (const char* dataSet : {"Molvix", "Channel"}) {
        std::string problem;
        const EStagedSetState state = CheckStagedSet(folders.Game(), dataSet, &problem);
        EXPECT_NE(state, EStagedSetState::Broken) << problem;
    }
    // The text is a C string, so an empty one is recognised by its first character being the
    // terminator. Where a line is asked for it must come exactly once.
    if (*c.m_DebugLine) {
        EXPECT_EQ(CountDebugLinesWith(c.m_DebugLine), 1) << c.m_DebugLine;
    }
}

// The four numbers are shared product, local product, shared channel and local channel. In 5, 4,
// 1, 3 the product 5 is staged while the local channel 3 is published over 1. A shared 5 without a
// manifest or with another key's signature does not count and is replaced by 4. One that is signed
// but tampered with, or contradicted by its archive, is neither staged nor replaced, so 5 remains.
// With 3 signed and 9 in the archive the signed 3 counts, and 4 is published.
INSTANTIATE_TEST_SUITE_P(
    Table, SharedFolderSync,
    ::testing::Values(
        CSyncCase{"ANewerSharedProductIsStagedAndTheInstallBackedUp", 5, 4, 1, 1, true, true, ESigning::Valid, -1, true,
                  kStagedProduct, kBackupAll, 5, 1, ""},
        CSyncCase{"AnOlderSharedProductIsReplacedByTheInstalledOne", 3, 4, 1, 1, true, true, ESigning::Valid, -1, false,
                  kNothing, kNothing, 4, 1, "is version 3, not above the installed manifest's version 4"},
        CSyncCase{"ANewerSharedChannelAloneIsStaged", 4, 4, 2, 1, true, true, ESigning::Valid, -1, true, kStagedChannel,
                  kBackupAll, 4, 2, ""},
        CSyncCase{"BothNewerAreStagedTogether", 5, 4, 2, 1, true, true, ESigning::Valid, -1, true, kStagedBoth,
                  kBackupAll, 5, 2, ""},
        CSyncCase{"WithoutApplicationDatTheBackupNeedsTheRest", 5, 4, 1, 1, false, true, ESigning::Valid, -1, true,
                  kStagedProduct, kBackupWithoutApplication, 5, 1, ""},
        CSyncCase{"AnEmptySharedFolderReceivesTheInstalledSets", 0, 4, 0, 1, true, true, ESigning::Valid, -1, false,
                  kNothing, kNothing, 4, 1, ""},
        CSyncCase{"AnOlderChannelIsPublishedWhileTheProductIsStaged", 5, 4, 1, 3, true, true, ESigning::Valid, -1, true,
                  kStagedProduct, kBackupAll, 5, 3, ""},
        CSyncCase{"ASharedFolderThatCannotBeWrittenStagesNothing", 0, 4, 0, 1, true, false, ESigning::Valid, -1, false,
                  kNothing, kNothing, 0, 0, ""},
        CSyncCase{"AnUnsignedSharedProductIsReplaced", 5, 4, 1, 1, true, true, ESigning::Missing, -1, false, kNothing,
                  kNothing, 4, 1, "has no manifest"},
        CSyncCase{"ASharedProductOfAnotherKeyIsReplaced", 5, 4, 1, 1, true, true, ESigning::WrongKey, -1, false,
                  kNothing, kNothing, 4, 1, "is not signed with the update key"},
        CSyncCase{"ATamperedSharedFileStagesNothing", 5, 4, 1, 1, true, true, ESigning::Tampered, -1, false, kNothing,
                  kNothing, 5, 1, "is not the one its manifest signs"},
        CSyncCase{"AnOlderSignedVersionCountsNotTheArchivesText", 3, 4, 1, 1, true, true, ESigning::Valid, 9, false,
                  kNothing, kNothing, 4, 1, ""},
        CSyncCase{"ASignedVersionItsArchiveContradictsStagesNothing", 5, 4, 1, 1, true, true, ESigning::Valid, 4, false,
                  kNothing, kNothing, 5, 1, "is signed as version 5, but its archive's version record says 4"}),
    CaseName<CSyncCase>);

// What the game has installed and remembers, and a signed shared product above some of
// it.
struct CFloorCase
{
    const char* m_Name;
    bool m_InstalledManifest; // the installed product set is signed
    int32_t m_InstalledSigned;
    int32_t m_InstalledArchived; // the installed archive's version record
    int32_t m_Highest;           // the registry's highest installed version; 0: none
    int32_t m_Shared;
    bool m_Staged;
    // What the registry holds after the call. It rises to the installed version even when nothing
    // is staged and even when no value was there before.
    int32_t m_HighestAfter;
    const char* m_Origin; // where the refusal's line says the floor came from
};

using StagingFloor = ::testing::TestWithParam<CFloorCase>;

// The floor is the highest of three numbers: the installed manifest's version, the version the
// installed archive records, and the registry's highest installed version. A shared set has to be
// above it; being equal is not enough.
TEST_P(StagingFloor, NoSetAtOrBelowTheHighestInstalledVersionIsStaged)
{
    const CFloorCase& c = GetParam();
    CUpdateFolders folders;
    // Without a manifest the signed version plays no part, and the archive's record has to hold
    // the floor by itself.
    folders.WriteSet(folders.Game(), "Molvix", c.m_InstalledSigned, c.m_InstalledManifest ? ESigning::Valid : ESigning::Missing,
                     c.m_InstalledArchived);
    folders.WriteSet(folders.Game(), "Channel", 1);
    folders.WriteSet(folders.SharedProduct(), "Molvix", c.m_Shared);
    // The channel is at version 1 on both sides, so neither copy is newer and the result depends
    // on the product alone.
    folders.WriteSet(folders.SharedChannel(), "Channel", 1);
    // Built from the current application id, so the test writes and reads the same key as the code
    // under test.
    const CStr key = GetApplicationRegistryKey(CApiState::GetInstance().m_ApplicationID);
    // Zero leaves the value out altogether instead of writing a 0, which makes it the case of a
    // game that has never recorded a version.
    if (c.m_Highest) {
        ASSERT_TRUE(WriteRegistryDword(key.GetText(), "HighestMolvixVersion", uint32_t(c.m_Highest)));
    }

    EXPECT_EQ(SyncWithSharedInstallFolder(), c.m_Staged);
    EXPECT_EQ(folders.FilesIn("Update"), c.m_Staged ? kStagedProduct : kNothing);
    // A refusal must name where the floor came from, for example "is version 3, not above the
    // installed manifest's version 4". Rows that stage have an empty origin and expect no such
    // line.
    EXPECT_EQ(CountDebugLinesWith("is version " + std::to_string(c.m_Shared) + ", not above " + c.m_Origin +
                                  "; nothing of it is used."),
              c.m_Staged ? 0 : 1);
    bool found = false;
    EXPECT_EQ(int32_t(ReadRegistryDword(key.GetText(), "HighestMolvixVersion", &found)), c.m_HighestAfter);
    // Makes sure that the number compared above was really read from a stored value.
    EXPECT_TRUE(found);
}

// In the last row the registry goes from 4 to 6, the installed version, and not to 7, which is
// only staged at that point. If a staged version counted as installed, a set that was never
// applied would block its own second try. In the row with 2, 2, 4 and 3, release 3 is above
// everything installed now but below the 4 once installed, so it is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, StagingFloor,
    ::testing::Values(CFloorCase{"WithoutAManifestTheArchivesRecordCounts", false, 4, 4, 0, 1, false, 4,
                                 "the installed archive's recorded version 4"},
                      CFloorCase{"AnArchiveRecordAboveTheSignedVersionCounts", true, 2, 4, 0, 3, false, 4,
                                 "the installed archive's recorded version 4"},
                      CFloorCase{"TheSignedVersionCounts", true, 4, 4, 0, 3, false, 4, "the installed manifest's version 4"},
                      CFloorCase{"TheRegistryRemembersAnInstallThatIsGone", true, 2, 2, 4, 3, false, 4,
                                 "version 4, the highest installed before (the registry's HighestMolvixVersion)"},
                      CFloorCase{"AboveAllThreeIsStaged", true, 4, 4, 4, 5, true, 4, ""},
                      CFloorCase{"TheRegistryRisesToTheInstalledVersion", true, 6, 6, 4, 7, true, 6, ""}),
    CaseName<CFloorCase>);

struct CLinkCase
{
    const char* m_Name;
    ELinkPlace m_Place;
    // Zero where the link stands in the shared folder, so that the game wants to publish through
    // it; 5 where it stands in for "Update/" or "Backup/", so that there is something to stage.
    int32_t m_Shared;      // a signed shared product set of that version; 0: none
    int32_t m_SharedAfter; // the shared product's signed version after a second check
};

using LinkedSharedFolder = ::testing::TestWithParam<CLinkCase>;

// A neighbour's link stops every write below the shared install folder and the game's
// "Update/" and "Backup/", says so once, and leaves what it points at as it was.
TEST_P(LinkedSharedFolder, NothingIsWrittenThroughALink)
{
    const CLinkCase& c = GetParam();
    CUpdateFolders folders;
    CTestTempFolder outside;
    WriteOutsideFolder(outside.Path());
    // The sets come before the link, because PlantLink puts it in the place of something in these
    // folders.
    WriteGameAndSharedProduct(folders, 4, c.m_Shared);
    const std::string link = PlantLink(c.m_Place, folders.ProgramFiles(), folders.Game(), outside.Path());
    const auto before = FolderContents(outside.Path());
    const auto installed = folders.Snapshot();

    // Two calls in one process: the second shows that the message is not repeated, and in the
    // archive's case it is the one that gets to publish.
    EXPECT_FALSE(SyncWithSharedInstallFolder());
    EXPECT_FALSE(SyncWithSharedInstallFolder());

    EXPECT_EQ(FolderContents(outside.Path()), before);
    EXPECT_EQ(folders.Snapshot(), installed);
    // One line for both calls together, naming the link itself and not the folder it leads to.
    EXPECT_EQ(CountDebugLinesWith(link + " is a symbolic link"), 1) << link;
    EXPECT_EQ(folders.ManifestVersion(folders.SharedProduct(), "Molvix"), c.m_SharedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkedSharedFolder,
    // The link in the archive's place goes with the failed copy (removing a name never
    // follows it), so the next check publishes over a file of its own.
    ::testing::Values(CLinkCase{"InPlaceOfTheSharedArchive", ELinkPlace::SharedArchive, 0, 4},
                      CLinkCase{"InPlaceOfTheSharedProductFolder", ELinkPlace::SharedProductFolder, 0, 0},
                      CLinkCase{"InPlaceOfTheSharedInstallFolder", ELinkPlace::SharedInstallFolder, 0, 0},
                      CLinkCase{"InPlaceOfTheUpdateFolder", ELinkPlace::UpdateFolder, 5, 5},
                      // The backup comes before a staged set becomes one: nothing is staged.
                      CLinkCase{"InPlaceOfTheBackupFolder", ELinkPlace::BackupFolder, 5, 5}),
    CaseName<CLinkCase>);

TEST(SharedFolderSync, WithoutTheKeyNothingIsStagedOrPublishedAndItSaysSoOnce)
{
    CUpdateFolders folders;
    folders.WriteSet(folders.Game(), "Molvix", 4);
    folders.WriteSet(folders.SharedProduct(), "Molvix", 5);
    // Without the key no signature can be checked, so even the properly signed newer set counts
    // for nothing.
    fs::remove(folders.Game("ZelmorantMolvix.pubkey"));
    EXPECT_FALSE(SyncWithSharedInstallFolder());
    EXPECT_FALSE(SyncWithSharedInstallFolder());
    EXPECT_EQ(folders.FilesIn("Update"), kNothing);
    EXPECT_EQ(folders.ManifestVersion(folders.SharedProduct(), "Molvix"), 5);
    // The exact size rules out any other line, such as a refusal of the shared set, and a repeat
    // by the second call.
    ASSERT_EQ(ZmDebugOutput().size(), 1u);
    EXPECT_EQ(ZmDebugOutput()[0],
              "ZelmorantMolvix: updates are off: no readable update key ZelmorantMolvix.pubkey beside the library.\n");
}

// Covers two lifetimes of a staged set: within the process that staged it, it stands even when its
// source disappears; a new process compares again and throws it out. The downloaded file has to
// survive both.
TEST(SharedFolderSync, ASetStagedEarlierInTheProcessStaysAndADownloadIsLeftAlone)
{
    CUpdateFolders folders;
    folders.WriteSet(folders.Game(), "Molvix", 4);
    folders.WriteSet(folders.SharedProduct(), "Molvix", 5);
    ASSERT_TRUE(SyncWithSharedInstallFolder());
    const std::string download = folders.Game("Update/Update.zld");
    std::ofstream(download) << "half a download";
    // The shared set goes away; the staged one must not.
    fs::remove_all(folders.SharedProduct());
    // True although the shared folder is gone, because the set was staged earlier in this process
    // and is still complete.
    EXPECT_TRUE(SyncWithSharedInstallFolder());
    EXPECT_EQ(CheckStagedSet(folders.Game(), "Molvix", nullptr), EStagedSetState::Complete);
    EXPECT_TRUE(fs::exists(download));

    // In a new process a stale set is discarded, and the download still stays.
    ForgetUpdateState();
    EXPECT_FALSE(SyncWithSharedInstallFolder());
    // The comparison is with the whole folder, so the discarded set must be gone together with its
    // marker and manifest, and only the download may remain.
    EXPECT_EQ(folders.FilesIn("Update"), CNames{"Update.zld"});
}

// Matters on file systems that tell upper and lower case apart, where a lookup by exact name would
// find neither archive.
TEST(SharedFolderSync, ArchiveNamesMatchIgnoringCase)
{
    CUpdateFolders folders;
    WriteGameAndSharedProduct(folders, 4, 5);
    fs::rename(folders.Game("Molvix.dat"), folders.Game("MOLVIX.DAT"));
    fs::rename(folders.SharedProduct() + "/Molvix.dat", folders.SharedProduct() + "/molvix.Dat");
    EXPECT_TRUE(SyncWithSharedInstallFolder());
    EXPECT_EQ(CheckStagedSet(folders.Game(), "Molvix", nullptr), EStagedSetState::Complete);
    // The backup uses the usual spelling Molvix.dat, whatever the installed file is called.
    EXPECT_EQ(ZmReadFile(folders.Game("Backup/Molvix.dat")), ZmReadFile(folders.Game("MOLVIX.DAT")));
}

TEST(SharedFolderSync, ATamperedSharedSetIsCheckedOnceAndReportedOnce)
{
    CUpdateFolders folders;
    folders.WriteSet(folders.Game(), "Molvix", 4);
    folders.WriteSet(folders.SharedProduct(), "Molvix", 5, ESigning::Tampered);
    // The three calls stand for three frames of one session. ForgetUpdateState is not called in
    // between, so the verdict of the first call has to last for the others.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(SyncWithSharedInstallFolder());
    EXPECT_EQ(CountDebugLinesWith("is not the one its manifest signs"), 1);
}

struct CStagedLinkCase
{
    const char* m_Name;
    bool m_LinkedFolder; // "Update/" itself is the link; else its archive is
    const char* m_Log;   // the applier's line, after the game folder
};

using StagedSetBehindALink = ::testing::TestWithParam<CStagedLinkCase>;

// A staged set that a link leads to (all of "Update/" moved out and linked back, or the
// staged archive a link to a copy of itself): the next start takes nothing through the
// link and removes nothing it points at; the game keeps its installed files.
TEST_P(StagedSetBehindALink, IsNeitherTakenNorRemovedThroughIt)
{
    const CStagedLinkCase& c = GetParam();
    CUpdateFolders folders;
    WriteGameAndSharedProduct(folders, 4, 5);
    ASSERT_TRUE(SyncWithSharedInstallFolder());
    CTestTempFolder outside;
    if (c.m_LinkedFolder) {
        // fs::rename cannot move between file systems and throws if it is asked to, so the outside
        // folder and the game folder must share one.
        fs::rename(folders.Game("Update"), outside.Path() + "/staged");
        fs::create_directory_symlink(outside.Path() + "/staged", folders.Game("Update"));
    } else {
        fs::rename(folders.Game("Update/Molvix.dat"), outside.Path() + "/Molvix.dat");
        // The link leads to the very bytes that were staged. A check of the content alone would
        // pass, so the refusal has to come from the link itself.
        fs::create_symlink(outside.Path() + "/Molvix.dat", folders.Game("Update/Molvix.dat"));
    }
    // Both snapshots are taken after the move, so they hold the state that the applier finds.
    const auto before = FolderContents(outside.Path());
    const auto installed = folders.Snapshot();

    std::vector<std::string> log;
    EXPECT_EQ(ApplyStagedSets(folders.Game(), log), c.m_LinkedFolder);
    // The log must hold this one line and nothing more. For the folder it carries the full path,
    // the game folder followed by "/Update is a symbolic link"; for the archive it names only the
    // set and the file.
    EXPECT_EQ(log, CNames{std::string("Update not applied: ") + (c.m_LinkedFolder ? folders.Game() + "/" : "") + c.m_Log});
    EXPECT_EQ(FolderContents(outside.Path()), before);
    EXPECT_EQ(folders.Snapshot(), installed);
    // Asked separately because content read through a link can look unchanged. The staged link
    // must not have been moved into the place of the installed archive.
    EXPECT_FALSE(fs::is_symlink(folders.Game("Molvix.dat")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StagedSetBehindALink,
    ::testing::Values(CStagedLinkCase{"TheUpdateFolder", true, "Update is a symbolic link; nothing is taken from it"},
                      CStagedLinkCase{"TheStagedArchive", false, "Molvix: not as recorded: Molvix.dat"}),
    CaseName<CStagedLinkCase>);

// Follows an update all the way through: staged by one session, applied at the next start, and
// found to be up to date by the session after that.
TEST(SharedFolderSync, AStagedSetIsAppliedByTheNextStart)
{
    CUpdateFolders folders;
    WriteGameAndSharedProduct(folders, 4, 5);
    ASSERT_TRUE(SyncWithSharedInstallFolder());
    std::vector<std::string> log;
    ApplyStagedSets(folders.Game(), log);
    EXPECT_EQ(log, CNames{"Update applied: Molvix version 5"});
    // The text names the set and version that wrote the library, so it proves that the library was
    // replaced along with the archive and not just the manifest.
    EXPECT_EQ(ZmReadFile(folders.Game(kTestLibraryName)), "library Molvix 5 from Molvix");
    EXPECT_EQ(folders.ManifestVersion(folders.Game(), "Molvix"), 5);
    // Nothing may remain, the marker included; otherwise the following start would find a staged
    // set again.
    EXPECT_EQ(folders.FilesIn("Update"), kNothing);
    // Now the installed set is the shared one: nothing more to do.
    ForgetUpdateState();
    // Installed and shared product are both version 5 now, and equal is not newer.
    EXPECT_FALSE(SyncWithSharedInstallFolder());
    EXPECT_EQ(folders.FilesIn("Update"), kNothing);
}

struct CChannelCopyCase
{
    const char* m_Name;
    ESigning m_Signing;
    bool m_Copied;
};

using SignedChannelCopy = ::testing::TestWithParam<CChannelCopyCase>;

// The game starts with no channel at all, so whatever is found afterwards came from the copy. A
// signed version 3 must arrive with its manifest and signature; in the refused cases the manifest
// version reads 0, which means none.
TEST_P(SignedChannelCopy, TakesOnlyASignedSharedCopy)
{
    const CChannelCopyCase& c = GetParam();
    CUpdateFolders folders;
    folders.WriteSet(folders.SharedChannel(), "Channel", 3, c.m_Signing);
    CopyChannelArchiveFromSharedFolder();
    EXPECT_EQ(fs::exists(folders.Game("Channel.dat")), c.m_Copied);
    EXPECT_EQ(folders.ManifestVersion(folders.Game(), "Channel"), c.m_Copied ? 3 : 0);
    // A copy that was refused is tried again at the next start, never kept.
    const CNames copied = {"Channel.dat", "Channel.manifest", "Channel.manifest.sig", "ZelmorantMolvix.pubkey"};
    const CNames refused = {"ZelmorantMolvix.pubkey"};
    // An empty name lists the game folder itself. Comparing the whole list also catches an archive
    // without its manifest, or a temporary left by a refused copy.
    EXPECT_EQ(folders.FilesIn(""), c.m_Copied ? copied : refused);
}

INSTANTIATE_TEST_SUITE_P(Table, SignedChannelCopy,
                         ::testing::Values(CChannelCopyCase{"Signed", ESigning::Valid, true},
                                           CChannelCopyCase{"Unsigned", ESigning::Missing, false},
                                           CChannelCopyCase{"OfAnotherKey", ESigning::WrongKey, false},
                                           CChannelCopyCase{"Tampered", ESigning::Tampered, false}),
                         CaseName<CChannelCopyCase>);

TEST(ReadArchiveVersion, ReadsTheRecordAndGivesZeroForAnythingElse)
{
    CTestTempFolder folder;
    const std::string archive = folder.WriteFile("Molvix.dat", ArchiveOf("Molvix", 12));
    // A ZIP file keeps its directory at the end, so the first 40 bytes are the start of an entry
    // with nothing left to find it by.
    const std::string damaged = folder.WriteFile("Damaged.dat", ArchiveOf("Molvix", 12).substr(0, 40));
    // The entry has the right name and can be read, but its text describes a class that does not
    // exist, so no version can come from it.
    const std::string notRecord = folder.WriteFile(
        "Other.dat", MakeStoredZip({{"Resources/Molvix.version.txt", "CNoSuchClassHere\r\n{\r\n}\r\n"}}));
    EXPECT_EQ(ReadArchiveVersion(archive.c_str(), "Resources/Molvix.version.txt"), 12);
    // Entry names match without regard to case, and a backslash counts as a slash.
    EXPECT_EQ(ReadArchiveVersion(archive.c_str(), "resources\\MOLVIX.version.txt"), 12);
    EXPECT_EQ(ReadArchiveVersion(archive.c_str(), "Resources/Channel.version.txt"), 0);
    EXPECT_EQ(ReadArchiveVersion(folder.File("Missing.dat").c_str(), "Resources/Molvix.version.txt"), 0);
    EXPECT_EQ(ReadArchiveVersion(damaged.c_str(), "Resources/Molvix.version.txt"), 0);
    // The record's bytes are the same as in the first archive, but its entry is marked as
    // compressed; the reader gives 0 instead of taking those bytes as text.
    const std::string compressed = folder.WriteFile("Compressed.dat", MarkedCompressed(ArchiveOf("Molvix", 12)));
    EXPECT_EQ(ReadArchiveVersion(compressed.c_str(), "Resources/Molvix.version.txt"), 0);
    // Comes just before the last read, the one case here in which debugger output is allowed for.
    ZmAllowDebugOutput();
    EXPECT_EQ(ReadArchiveVersion(notRecord.c_str(), "Resources/Molvix.version.txt"), 0);
}

TEST(DeleteFilesInFolder, RemovesTheFilesAndKeepsSubFolders)
{
    CUpdateFolders folders;
    std::ofstream(folders.Game("Update/a.txt")) << "a";
    fs::create_directories(folders.Game("Update/Sub"));
    std::ofstream(folders.Game("Update/b.dat")) << "b";
    std::ofstream(folders.Game("Update/Sub/c.txt")) << "c";
    // The name is relative and is taken from the game folder, where the files above were written.
    DeleteFilesInFolder(CStr("Update"));
    // FilesIn leaves out sub-folders, so the list is empty although "Sub" is still there; the next
    // check looks for the file inside it.
    EXPECT_EQ(folders.FilesIn("Update"), kNothing);
    EXPECT_TRUE(fs::exists(folders.Game("Update/Sub/c.txt")));
}

} // namespace
