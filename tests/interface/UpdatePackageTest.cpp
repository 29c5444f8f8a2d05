/*
 * Runs made-up update packages through ProcessUpdatePackage and through the form action for update
 * files, then looks at the Update folder, the installed files and the restart flag in CApiState.
 * Every test starts from a small install of three signed data sets: Molvix version 4 with a
 * library, Application version 2 and Channel version 1. A package is an outer zip at
 * Update/Update.zld which holds, for each data set, a nested zip, its manifest and the manifest's
 * signature. A good package leaves complete sets in Update, which ApplyStagedSets installs at the
 * next start; a refused one leaves Update empty and the install as it was.
 */
#include "host/StagedUpdate.h"
#include "interface/ApiState.h"
#include "interface/FormActionProcessUpdateFile.h"
#include "interface/SharedFolderSync.h"
#include "interface/UpdatePackage.h"
#include "interface/UpdateStaging.h"
#include "interface/ZelmorantMolvix.h"
#include "objects/propertyfiles/PropertyText.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/ZipArchive.h"
#include "tests/forms/FormTestSupport.h"
#include "tests/interface/UpdateTestSupport.h"
#include "tests/support/SinkRecorder.h"
#include "tests/support/StoredZip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using CEntries = std::vector<std::pair<std::string, std::string>>;
using CNames = std::vector<std::string>;

CEntries Join(std::initializer_list<CEntries> parts)
{
    CEntries all;
    for (const CEntries& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The entries of an archive as our reader sees them, by stored name.
std::map<std::string, std::string> ReadArchive(const std::string& path)
{
    std::map<std::string, std::string> entries;
    CZipArchive archive;
    // An archive that does not open gives an empty map, so a comparison with expected entries
    // fails instead of the helper.
    if (!archive.Attach(path.c_str(), false, "", false, FILE_ABSOLUTE))
        return entries;
    for (uint32_t i = 0; i < archive.GetLoadedEntryCount(); ++i) {
        const std::string name = archive.GetEntry(i).m_Name.GetText();
        CFileBuf entry;
        // An entry that does not open is left out of the result, and the caller notices it as a
        // missing name or a smaller size.
        if (!entry.Attach(archive.OpenEntry(name.c_str(), FILE_READ), FILE_READ))
            continue;
        std::string data(size_t(entry.GetSize()), '\0');
        entry.Read(data.data(), int32_t(data.size()));
        entries[name] = data;
    }
    return entries;
}

// The install that the tests share, made afresh for each one. The library is written first,
// because WriteInstalled signs it together with Molvix.dat.
class UpdatePackage : public ::testing::Test
{
protected:
    UpdatePackage()
    {
        std::ofstream(m_Folders.Game(kTestLibraryName)) << "library 4";
        WriteInstalled("Molvix", 4,
                       {{"Resources/Molvix.version.txt", VersionRecordText(4)},
                        {"Resources/Forms/Main.guiform.txt", "old form"},
                        {"Resources/Kept.txt", "kept"}},
                       true);
        WriteInstalled("Application", 2, {{"Resources/Application.version.txt", VersionRecordText(2)}}, false);
        WriteInstalled("Channel", 1, {{"Resources/Channel.version.txt", VersionRecordText(1)}}, false);
    }

    void WriteInstalled(const std::string& dataSet, int32_t version, const CEntries& entries, bool withLibrary)
    {
        std::ofstream(m_Folders.Game(dataSet + ".dat"), std::ios::binary) << MakeStoredZip(entries);
        std::vector<std::string> files = {dataSet + ".dat"};
        if (withLibrary)
            files.push_back(kTestLibraryName);
        // SignSet gets the folder and the file names, not the contents, so the archive has to be
        // on disk by now.
        SignSet(m_Folders.Key(), m_Folders.Game(), dataSet, version, files);
    }

    void WritePackage(const CEntries& members) const
    {
        fs::create_directories(m_Folders.Game("Update"));
        std::ofstream(m_Folders.Game("Update/Update.zld"), std::ios::binary) << MakeStoredZip(members);
    }

    // Version 5 of the product: one entry replaces an installed one, one raises the version
    // record, one is new, and the library travels as an ordinary entry whose spelling the caller
    // may choose.
    std::string ProductPackage(const std::string& library = kTestLibraryName) const
    {
        return MakeStoredZip({{"Resources/Forms/Main.guiform.txt", "new form"},
                              {"Resources/Molvix.version.txt", VersionRecordText(5)},
                              {"Resources/Added.txt", "added"},
                              {library, "library 5"}});
    }

    // What holds after any package that stages nothing. The empty Update folder also means that
    // the package file itself has been removed, so it is not tried again.
    void ExpectNothingStagedAndInstallUntouched(const std::map<std::string, std::string>& installed) const
    {
        EXPECT_EQ(m_Folders.FilesIn("Update"), CNames{});
        EXPECT_EQ(m_Folders.Snapshot(), installed);
        EXPECT_FALSE(CApiState::GetInstance().m_SystemUpdateRequired);
    }

    CUpdateFolders m_Folders;
};

TEST_F(UpdatePackage, MergesEachSetIntoACompleteArchiveThatReadsBack)
{
    WritePackage(Join({NestedSet(m_Folders.Key(), "Molvix", 5, ProductPackage()),
                       NestedSet(m_Folders.Key(), "Channel", 2,
                                 MakeStoredZip({{"Resources/Channel.version.txt", VersionRecordText(2)}}))}));
    // The count is taken before the merge, so a mount left behind by either set would show as a
    // higher number.
    const uint32_t roots = CArchiveMountTable::GetInstance().GetRootCount();
    const auto installed = m_Folders.Snapshot();

    ASSERT_EQ(ProcessUpdatePackage(), EUpdatePackageResult::Staged);

    EXPECT_TRUE(CApiState::GetInstance().m_SystemUpdateRequired);
    EXPECT_EQ(CArchiveMountTable::GetInstance().GetRootCount(), roots) << "every mount of the merge is undone";
    EXPECT_EQ(m_Folders.Snapshot(), installed);
    // Three installed entries and three from the package, two of them under the same names, make
    // four. The library is not among them: it is staged as a file beside the archive.
    const std::map<std::string, std::string> expected = {{"Resources/Added.txt", "added"},
                                                         {"Resources/Forms/Main.guiform.txt", "new form"},
                                                         {"Resources/Kept.txt", "kept"},
                                                         {"Resources/Molvix.version.txt", VersionRecordText(5)}};
    EXPECT_EQ(ReadArchive(m_Folders.Game("Update/Molvix.dat")), expected);
    EXPECT_EQ(ZmReadFile(m_Folders.Game(std::string("Update/") + kTestLibraryName)), "library 5");
    EXPECT_EQ(ReadArchive(m_Folders.Game("Update/Channel.dat")).size(), 1u);
    // The package carries nothing for Application, so that set is neither copied nor merged.
    EXPECT_FALSE(fs::exists(m_Folders.Game("Update/Application.dat")));
    EXPECT_FALSE(fs::exists(m_Folders.Game("Update/Update.zld")));
    for (const char* dataSet : {"Molvix", "Channel"}) {
        std::string problem;
        EXPECT_EQ(CheckStagedSet(m_Folders.Game(), dataSet, &problem), EStagedSetState::Complete) << problem;
    }
    EXPECT_EQ(CheckStagedSet(m_Folders.Game(), "Application", nullptr), EStagedSetState::None);
    EXPECT_NE(m_Folders.FilesIn("Backup"), CNames{});

    // A second reader, independent of CZipArchive, checks the archive's structure and checksums.
    // The test needs unzip on the path, as a missing command also gives a non-zero status.
    const std::string command = "unzip -tq " + m_Folders.Game("Update/Molvix.dat") + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "unzip -t finds the merged archive damaged";
}

TEST_F(UpdatePackage, TheLibraryIsFoundIgnoringCaseAndLeftOutOfTheArchive)
{
    WritePackage(NestedSet(m_Folders.Key(), "Molvix", 5, ProductPackage("LIBzelmorantmolvix.SO")));
    ASSERT_EQ(ProcessUpdatePackage(), EUpdatePackageResult::Staged);
    const auto merged = ReadArchive(m_Folders.Game("Update/Molvix.dat"));
    for (const auto& [name, data] : merged)
        EXPECT_EQ(name.find("molvix.SO"), std::string::npos) << name;
    // The same four entries as with the usual spelling. The staged library takes the installed
    // name, not the one in the package.
    EXPECT_EQ(merged.size(), 4u);
    EXPECT_EQ(ZmReadFile(m_Folders.Game(std::string("Update/") + kTestLibraryName)), "library 5");
}

// Such a package is neither a failure nor an update, and it is removed all the same. The unsigned
// case further down has two entries and is therefore checked and refused.
TEST_F(UpdatePackage, APackageOfOneEntryNeedsNoUpdate)
{
    WritePackage({{"ReadMe.txt", "nothing new"}});
    const auto installed = m_Folders.Snapshot();
    EXPECT_EQ(ProcessUpdatePackage(), EUpdatePackageResult::NoUpdateRequired);
    ExpectNothingStagedAndInstallUntouched(installed);
}

TEST_F(UpdatePackage, AStagedPackageIsAppliedByTheNextStart)
{
    WritePackage(NestedSet(m_Folders.Key(), "Molvix", 5, ProductPackage()));
    ASSERT_EQ(ProcessUpdatePackage(), EUpdatePackageResult::Staged);
    std::vector<std::string> log;
    // Stands in for the next start: it moves the staged set over the installed one and logs one
    // line for each set applied, here just one.
    ApplyStagedSets(m_Folders.Game(), log);
    EXPECT_EQ(log, CNames{"Update applied: Molvix version 5"});
    EXPECT_EQ(ZmReadFile(m_Folders.Game(kTestLibraryName)), "library 5");
    EXPECT_EQ(m_Folders.ManifestVersion(m_Folders.Game(), "Molvix"), 5);
    EXPECT_EQ(ReadArchive(m_Folders.Game("Molvix.dat")).at("Resources/Added.txt"), "added");
}

// A package whose sets are each checked; every one of these stages nothing.
struct CRefusedCase
{
    const char* m_Name;
    // A function rather than finished entries, because the signing key belongs to the fixture and
    // does not exist until the test runs.
    CEntries (*m_Make)(const CTestSigningKey& key);
    const char* m_DebugLine;
};

std::string ChannelNested() { return MakeStoredZip({{"Resources/Channel.version.txt", VersionRecordText(2)}}); }

CEntries Unsigned(const CTestSigningKey&)
{
    // The second entry matters: with Channel.upd alone this would be a package of one entry, which
    // needs no update instead of failing.
    return {{"Channel.upd", ChannelNested()}, {"ReadMe.txt", "unsigned"}};
}

// Ignores the fixture's key and signs with a new one. Version 2 is above the installed 1, so the
// signature is the only thing wrong.
CEntries OfAnotherKey(const CTestSigningKey&) { return NestedSet(CTestSigningKey(), "Channel", 2, ChannelNested()); }

CEntries TamperedNested(const CTestSigningKey& key)
{
    CEntries members = NestedSet(key, "Channel", 2, ChannelNested());
    // Exchanged after signing: the manifest and its signature still verify, but the digest in the
    // manifest no longer fits the nested zip.
    members[0].second = MakeStoredZip({{"Resources/Channel.version.txt", VersionRecordText(99)}});
    return members;
}

// Equal is not enough: the manifest says 1 and 1 is installed. The record inside the nested zip
// says 2, which does not help, as the signed manifest decides.
CEntries NotNewer(const CTestSigningKey& key) { return NestedSet(key, "Channel", 1, ChannelNested()); }

CEntries SignedForAnotherSet(const CTestSigningKey& key)
{
    // Members come as nested zip, manifest and signature, in that order. Renaming them leaves the
    // signed text intact, so the signature verifies while the manifest still names Application.
    CEntries members = NestedSet(key, "Application", 3, ChannelNested());
    members[0].first = "Channel.upd";
    members[1].first = "Channel.manifest";
    members[2].first = "Channel.manifest.sig";
    return members;
}

CEntries DamagedButSigned(const CTestSigningKey& key)
{
    // A good product set, then a signed channel set that is no zip: the merge fails
    // midway, after the product was merged.
    return Join({NestedSet(key, "Molvix", 5, MakeStoredZip({{"Resources/New.txt", "new"}})),
                 NestedSet(key, "Channel", 2, "this is no zip archive at all")});
}

CEntries UnreadableMember(const CTestSigningKey& key)
{
    std::string nested = MakeStoredZip({{"Resources/Broken.txt", "broken"}});
    nested[0] = 'X'; // the local header's signature: the directory still lists it
    // Signed after the damage, so digest and signature both fit and the failure comes from reading
    // the entry during the merge.
    return NestedSet(key, "Channel", 2, nested);
}

CEntries CompressedSignedSet(const CTestSigningKey& key)
{
    // The marking is done before signing here as well; the set passes its signature check and
    // fails because of the compression.
    return NestedSet(key, "Channel", 2, MarkedCompressed(ChannelNested()));
}

CEntries TooManyEntries(const CTestSigningKey& key)
{
    CEntries members = NestedSet(key, "Channel", 2, ChannelNested());
    // Fills up to exactly 65 entries, whatever number the signed set brings. The set itself is
    // good, so the count alone makes the package fail.
    for (int i = 0; members.size() < 65; ++i)
        members.push_back({"Note" + std::to_string(i) + ".txt", "note"});
    return members;
}

// Makes an action that leaves one line in the form log when it runs, so an empty log proves that
// it did not. The flag is the answer it gives.
CTestLogFormAction* NoUpdateAction(bool result)
{
    auto* action = new CTestLogFormAction();
    action->m_LogText = "no update required";
    action->m_Result = result;
    return action;
}

// UpdatePackage already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class RefusedPackage : public UpdatePackage, public ::testing::WithParamInterface<CRefusedCase>
{
};

TEST_P(RefusedPackage, StagesNothingAndLeavesTheInstallAlone)
{
    const CRefusedCase& c = GetParam();
    WritePackage(c.m_Make(m_Folders.Key()));
    const auto installed = m_Folders.Snapshot();
    EXPECT_EQ(ProcessUpdatePackage(), EUpdatePackageResult::Failed);
    ExpectNothingStagedAndInstallUntouched(installed);
    // Where a case names a message, it must appear exactly once; the other cases are judged by the
    // result and the folders alone.
    if (*c.m_DebugLine) {
        EXPECT_EQ(CountDebugLinesWith(c.m_DebugLine), 1) << c.m_DebugLine;
    }
}

// The update-file action over the same packages: it fails, and its no-update action
// does not run.
TEST_P(RefusedPackage, FailTheUpdateFileActionWithoutItsNoUpdateAction)
{
    WritePackage(GetParam().m_Make(m_Folders.Key()));
    const auto installed = m_Folders.Snapshot();
    CFormActionProcessUpdateFile action;
    action.m_pNoUpdateRequiredAction.Reset(NoUpdateAction(true));
    FormLog().clear();
    EXPECT_FALSE(action.Execute());
    EXPECT_EQ(TakeFormLog(), CNames{});
    ExpectNothingStagedAndInstallUntouched(installed);
    EXPECT_FALSE(zmdll_IsASystemUpdateRequired());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedPackage,
    ::testing::Values(CRefusedCase{"Unsigned", Unsigned, "has no readable manifest"},
                      CRefusedCase{"SignedWithAnotherKey", OfAnotherKey, "is not signed with the update key"},
                      CRefusedCase{"ATamperedNestedPackage", TamperedNested, "is not the one its manifest signs"},
                      CRefusedCase{"NotNewerThanTheInstall", NotNewer, "not above the installed manifest's version 1"},
                      CRefusedCase{"SignedForAnotherDataSet", SignedForAnotherSet, "signed for the data set Application"},
                      CRefusedCase{"ASignedSetThatIsNoArchive", DamagedButSigned, ""},
                      CRefusedCase{"AMemberThatDoesNotRead", UnreadableMember, ""},
                      CRefusedCase{"MoreEntriesThanAPackageHas", TooManyEntries, ""},
                      CRefusedCase{"ACompressedSignedSet", CompressedSignedSet, ""}),
    [](const ::testing::TestParamInfo<CRefusedCase>& info) { return std::string(info.param.m_Name); });

// With no manifest to compare against, the version record inside the installed Molvix.dat takes
// its place: it says 4, so a correctly signed version 3 is still refused as a step back.
TEST_F(UpdatePackage, WithoutTheInstalledManifestTheArchivesRecordIsTheFloor)
{
    fs::remove(m_Folders.Game("Molvix.manifest"));
    fs::remove(m_Folders.Game("Molvix.manifest.sig"));
    WritePackage(NestedSet(m_Folders.Key(), "Molvix", 3,
                           MakeStoredZip({{"Resources/Molvix.version.txt", VersionRecordText(3)}})));
    const auto installed = m_Folders.Snapshot();
    EXPECT_EQ(ProcessUpdatePackage(), EUpdatePackageResult::Failed);
    ExpectNothingStagedAndInstallUntouched(installed);
    EXPECT_EQ(CountDebugLinesWith("is version 3, not above the installed archive's recorded version 4"), 1);
}

TEST_F(UpdatePackage, APackageThatIsNoArchiveIsRemoved)
{
    fs::create_directories(m_Folders.Game("Update"));
    std::ofstream(m_Folders.Game("Update/Update.zld")) << "not a zip";
    const auto installed = m_Folders.Snapshot();
    // The result is a failure, and the check that follows also requires the unreadable file to be
    // gone from Update.
    EXPECT_EQ(ProcessUpdatePackage(), EUpdatePackageResult::Failed);
    ExpectNothingStagedAndInstallUntouched(installed);
}

TEST_F(UpdatePackage, ACompressedPackageIsAFailedUpdateNotTheEndOfTheGame)
{
    // Creates the Update folder; the empty package is then overwritten. Here the outer zip is
    // marked compressed, whereas the refused case above marks the nested one.
    WritePackage({});
    std::ofstream(m_Folders.Game("Update/Update.zld"), std::ios::binary | std::ios::trunc)
        << MarkedCompressed(MakeStoredZip(NestedSet(m_Folders.Key(), "Channel", 2, ChannelNested())));
    const auto installed = m_Folders.Snapshot();
    EXPECT_EQ(ProcessUpdatePackage(), EUpdatePackageResult::Failed);
    ExpectNothingStagedAndInstallUntouched(installed);
    EXPECT_EQ(CountDebugLinesWith("the update package Update/Update.zld does not read"), 1);
}

TEST_F(UpdatePackage, WithoutTheKeyNothingIsStaged)
{
    WritePackage(NestedSet(m_Folders.Key(), "Molvix", 5, ProductPackage()));
    // Removed after the package was signed, so the package is good and only the means to verify it
    // is absent.
    fs::remove(m_Folders.Game("ZelmorantMolvix.pubkey"));
    const auto installed = m_Folders.Snapshot();
    EXPECT_EQ(ProcessUpdatePackage(), EUpdatePackageResult::Failed);
    ExpectNothingStagedAndInstallUntouched(installed);
    // One line in all shows that the missing key ends the work before any set is examined. The
    // ASSERT also protects the index below.
    ASSERT_EQ(ZmDebugOutput().size(), 1u);
    EXPECT_NE(ZmDebugOutput()[0].find("updates are off"), std::string::npos);
}

TEST_F(UpdatePackage, ASetItStagedOutlivesTheSyncOfLaterFrames)
{
    WritePackage(NestedSet(m_Folders.Key(), "Molvix", 5, ProductPackage()));
    ASSERT_EQ(ProcessUpdatePackage(), EUpdatePackageResult::Staged);
    const CNames staged = m_Folders.FilesIn("Update");
    // The sync answers true on account of the set already waiting, and must not clear away files
    // that it did not stage itself.
    EXPECT_TRUE(SyncWithSharedInstallFolder()) << "the staged update still waits for a restart";
    EXPECT_EQ(m_Folders.FilesIn("Update"), staged);
    EXPECT_EQ(CheckStagedSet(m_Folders.Game(), "Molvix", nullptr), EStagedSetState::Complete);
}

TEST_F(UpdatePackage, AFailedPackageTakesAnEarlierStagedSetWithIt)
{
    WritePackage(NestedSet(m_Folders.Key(), "Molvix", 5, ProductPackage()));
    ASSERT_EQ(ProcessUpdatePackage(), EUpdatePackageResult::Staged);
    // The refused package is for Channel, yet the Molvix set staged just before goes too: after a
    // failure Update is emptied as a whole.
    WritePackage(OfAnotherKey(m_Folders.Key()));
    EXPECT_EQ(ProcessUpdatePackage(), EUpdatePackageResult::Failed);
    EXPECT_EQ(m_Folders.FilesIn("Update"), CNames{});
    EXPECT_FALSE(IsUpdateStagedInThisProcess()) << "nothing waits for a restart any more";
}

class UpdateFileAction : public UpdatePackage
{
protected:
    UpdateFileAction()
    {
        // The form log is shared between tests, so lines left by an earlier one are dropped before
        // the action can add its own.
        FormLog().clear();
        m_Action.m_pNoUpdateRequiredAction.Reset(NoUpdateAction(true));
    }

    CFormActionProcessUpdateFile m_Action;
};

TEST_F(UpdateFileAction, AStagedPackageSucceedsAndTheGameLearnsThatItMustRestart)
{
    WritePackage(NestedSet(m_Folders.Key(), "Molvix", 5, ProductPackage()));
    EXPECT_FALSE(zmdll_IsASystemUpdateRequired());
    EXPECT_TRUE(m_Action.Execute());
    EXPECT_TRUE(zmdll_IsASystemUpdateRequired());
    EXPECT_EQ(TakeFormLog(), CNames{});
    std::string problem;
    EXPECT_EQ(CheckStagedSet(m_Folders.Game(), "Molvix", &problem), EStagedSetState::Complete) << problem;
}

TEST_F(UpdateFileAction, APackageThatNeedsNoUpdateRunsTheNoUpdateActionAndSucceedsWhateverItAnswers)
{
    const auto installed = m_Folders.Snapshot();
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        WritePackage({{"ReadMe.txt", "nothing new"}});
        m_Action.m_pNoUpdateRequiredAction.Reset(NoUpdateAction(answer));
        // Raised on purpose: the shared check below expects false, so the action has to lower a
        // flag left over from before.
        CApiState::GetInstance().m_SystemUpdateRequired = true;
        EXPECT_TRUE(m_Action.Execute());
        EXPECT_EQ(TakeFormLog(), CNames{"no update required"});
        ExpectNothingStagedAndInstallUntouched(installed);
    }
    WritePackage({});
    // Without a follow-up action the result is still success, so the pointer may be null.
    m_Action.m_pNoUpdateRequiredAction.Reset(nullptr);
    EXPECT_TRUE(m_Action.Execute()) << "an empty package needs no update either, with no action to run";
    ExpectNothingStagedAndInstallUntouched(installed);
}

TEST_F(UpdateFileAction, FailsWhenNothingWasDownloaded)
{
    const auto installed = m_Folders.Snapshot();
    // No package was written, which counts as a failure, not as "no update required": the
    // follow-up action stays silent and the message is the one for an unreadable package.
    EXPECT_FALSE(m_Action.Execute());
    EXPECT_EQ(TakeFormLog(), CNames{});
    ExpectNothingStagedAndInstallUntouched(installed);
    EXPECT_EQ(CountDebugLinesWith("the update package Update/Update.zld does not read"), 1);
}

// Loads the action with its nested no-update action from the text form. The nested one answers
// false through Result=0, yet the outer Execute succeeds, because that answer is not passed on.
TEST_F(UpdateFileAction, ReadsAndWritesItsKeyAsInFormFiles)
{
    const std::string text = Lines({
        "CFormActionProcessUpdateFile",
        "{",
        "\tNo Update Required Action=CTestLogFormAction",
        "\t{",
        "\t\tLog Text=no update required",
        "\t\tResult=0",
        "\t}",
        "}",
    });
    std::ofstream(m_Folders.Game("Action.txt"), std::ios::binary) << text;
    std::unique_ptr<CObject> object(LoadObjectFromFile("Action.txt", FILE_ABSOLUTE, true));
    ASSERT_NE(object, nullptr);
    // The cast to CFormAction further down relies on this check, hence an ASSERT.
    ASSERT_TRUE(object->IsKindOf(CFormActionProcessUpdateFile::GetStaticDescriptor()));
    EXPECT_EQ(ZmReadFile(m_Folders.Game("Action.txt")), text);
    WritePackage({{"ReadMe.txt", "nothing new"}});
    EXPECT_TRUE(static_cast<CFormAction*>(object.get())->Execute());
    EXPECT_EQ(TakeFormLog(), CNames{"no update required"});
}

TEST_F(UpdateFileAction, TakesThePackageThatTheDownloadControlWroteBelowTheDataRoot)
{
    // The data root is global to the process, so it is put back below. The checks come after that,
    // and no ASSERT stands in between, since a failing one would return with the root still
    // changed.
    const CStr previousRoot = CFileSystem::GetDataRoot();
    CFileSystem::SetDataRoot("Molvix");
    // An older package in the library's folder gives way to the download.
    WritePackage({{"ReadMe.txt", "nothing new"}});
    fs::create_directories(m_Folders.Game("Molvix/Update"));
    std::ofstream(m_Folders.Game("Molvix/Update/Update.zld"), std::ios::binary)
        << MakeStoredZip(NestedSet(m_Folders.Key(), "Molvix", 5, ProductPackage()));

    EXPECT_TRUE(m_Action.Execute());

    CFileSystem::SetDataRoot(previousRoot.GetText());
    // The older package would have run the no-update action and left a line. An empty log together
    // with the raised restart flag shows that the download was the one used.
    EXPECT_EQ(TakeFormLog(), CNames{});
    EXPECT_TRUE(zmdll_IsASystemUpdateRequired());
    EXPECT_EQ(CheckStagedSet(m_Folders.Game(), "Molvix", nullptr), EStagedSetState::Complete);
    // Both package files are gone, so neither is taken up again by a later run.
    EXPECT_FALSE(fs::exists(m_Folders.Game("Molvix/Update/Update.zld")));
    EXPECT_FALSE(fs::exists(m_Folders.Game("Update/Update.zld")));
}

} // namespace
