/*
 * Builds a throwaway install with a shared folder beside it, runs the probe or the sample host
 * over it as a separate process, and judges the run from outside. What counts is the output, the
 * debugger output and the files left behind. Each test first lays out archives, signs them with a
 * key whose update key file goes into the game folder, and only then puts a FIFO, link, folder or
 * leftover in the way, because signing needs the real files. Expected versions, messages and
 * places come from parameter tables. The last test reads a system call trace instead, to check the
 * order in which a copy reaches the disk.
 */
#include "platform/RegistryStore.h"

#include "tests/interface/InterfaceTestSupport.h"
#include "tests/interface/UpdateTestSupport.h"
#include "tests/support/FifoReleaser.h"
#include "tests/support/SignedRelease.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A single probe command. Tests that run it compare the whole output with "init=0\n", so a further
// command added here would break that comparison.
const std::vector<std::string> kInit = {"init", "1001", "Bubble Harbour", "3", "9.95", "0", "6"};
constexpr char kSharedChannelArchive[] = "ProgramFiles/ZelmorantMolvix/Channels/3/Channel.dat";

// A channel archive of version 1.
std::string SignedChannelArchive()
{
    // The version record must say 1, because WriteSignedSharedChannel signs the set as version 1
    // and a set whose archive contradicts its signature is a case of its own further down.
    return MakeStoredZip({{"channel3.txt", "3"}, {"Resources/Channel.version.txt", VersionRecordText(1)}});
}

// The shared channel archive as a signed release, with the key in the game folder.
std::string WriteSignedSharedChannel(const CTestInstall& install, const std::string& archive)
{
    // One key object serves both sides: its update key goes into the game folder and it signs the
    // shared set, so the signature is one the game can verify. The archive has to be written
    // before SignSet, which covers the bytes it finds there.
    const CTestSigningKey key;
    WriteUpdateKey(key, install.Game());
    const std::string path = install.WriteFile(kSharedChannelArchive, archive);
    SignSet(key, fs::path(path).parent_path().string(), "Channel", 1, {"Channel.dat"});
    return path;
}

// What stands in place of a file the start-up reads.
enum class EStandIn
{
    // Opening a FIFO for reading blocks until someone opens it for writing, so a plain open during
    // the start would hang.
    Fifo,
    // Made as a symbolic link to /dev/null, so it needs no rights to create a device node.
    Device,
    Folder,
};

struct CSpecialFileCase
{
    const char* m_Name;
    const char* m_Path; // below the install's root
    EStandIn m_StandIn;
};

class SpecialFiles : public ::testing::TestWithParam<CSpecialFileCase>
{
};

TEST_P(SpecialFiles, NeverHoldUpTheStartAndAreLeftAlone)
{
    const CSpecialFileCase& c = GetParam();
    CTestInstall install;
    if (std::string(c.m_Path) != kSharedChannelArchive)
        WriteSignedSharedChannel(install, SignedChannelArchive());
    // Writing the file and removing it again leaves its parent folders behind. mkfifo,
    // create_symlink and create_directory all fail when a parent is missing, as it could be for
    // game/Molvix/Art.zip.
    const std::string path = install.WriteFile(c.m_Path, "");
    fs::remove(path);
    std::unique_ptr<CFifoReleaser> releaser;
    switch (c.m_StandIn) {
    case EStandIn::Fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        // Has to exist before the probe runs, since RunProbe comes back only with the finished
        // run. If the start does block on the FIFO, the releaser frees it after 20 seconds and the
        // test fails instead of hanging; a true result from Finish() reports that.
        releaser = std::make_unique<CFifoReleaser>(path, std::chrono::seconds(20));
        break;
    case EStandIn::Device:
        fs::create_symlink("/dev/null", path);
        break;
    case EStandIn::Folder:
        fs::create_directory(path);
        break;
    }
    const CProcessRun run = install.RunProbe(kInit);
    if (releaser) {
        EXPECT_FALSE(releaser->Finish()) << "the start waited on the FIFO";
    }
    EXPECT_EQ(run.m_Output, "init=0\n") << run.m_Errors;
    EXPECT_EQ(fs::symlink_status(path).type(), c.m_StandIn == EStandIn::Fifo     ? fs::file_type::fifo
                                               : c.m_StandIn == EStandIn::Device ? fs::file_type::symlink
                                                                                 : fs::file_type::directory);
}

// The last argument turns m_Name into the test's name. GoogleTest wants these names unique, not
// empty and made of letters and digits, which is why the cases are named in one word.
INSTANTIATE_TEST_SUITE_P(
    Table, SpecialFiles,
    ::testing::Values(CSpecialFileCase{"AFifoAsTheSharedChannelArchive", kSharedChannelArchive, EStandIn::Fifo},
                      CSpecialFileCase{"AFolderAsTheSharedChannelArchive", kSharedChannelArchive, EStandIn::Folder},
                      CSpecialFileCase{"AFifoAsTheGamesChannelArchive", "game/Channel.dat", EStandIn::Fifo},
                      CSpecialFileCase{"ADeviceAsTheGamesChannelArchive", "game/Channel.dat", EStandIn::Device},
                      CSpecialFileCase{"AFifoAsTheApplicationArchive", "game/Application.dat", EStandIn::Fifo},
                      CSpecialFileCase{"AFifoAsTheProductArchive", "game/Molvix.dat", EStandIn::Fifo},
                      CSpecialFileCase{"AFifoAsAZipBelowTheDataRoot", "game/Molvix/Art.zip", EStandIn::Fifo}),
    [](const ::testing::TestParamInfo<CSpecialFileCase>& info) { return std::string(info.param.m_Name); });

// The empty string is reached only by a value without a case. GoogleTest refuses an empty test
// name, so a new ELinkPlace in the table below needs a case here too.
std::string LinkPlaceName(ELinkPlace place)
{
    switch (place) {
    case ELinkPlace::SharedArchive: return "SharedArchive";
    case ELinkPlace::SharedProductFolder: return "SharedProductFolder";
    case ELinkPlace::SharedInstallFolder: return "SharedInstallFolder";
    case ELinkPlace::UpdateFolder: return "UpdateFolder";
    case ELinkPlace::BackupFolder: return "BackupFolder";
    }
    return "";
}

class HostileLinks : public ::testing::TestWithParam<ELinkPlace>
{
};

// One referral frame of a game whose product is signed release 4, with a neighbour's
// link in the shared install folder or in place of the game's "Update/" or "Backup/"
// (and there, a newer signed release in the shared folder): the update check writes
// nothing through the link, says so, and the session goes on.
TEST_P(HostileLinks, AReferralFrameLeavesWhatTheLinkPointsAtAlone)
{
    CTestInstall install;
    install.AddSampleData();
    const CTestSigningKey key;
    WriteUpdateKey(key, install.Game());
    const std::vector<std::string> product = {"libZelmorantMolvix.so", "Molvix.dat"};
    SignSet(key, install.Game(), "Molvix", 4, product);
    // The check gets as far as "Update/" and "Backup/" only when there is something to stage, so
    // these two places need a shared release 5 above the installed 4. For the other three the
    // shared folder stays empty, and the game tries to publish its own release 4 through the link.
    if (GetParam() == ELinkPlace::UpdateFolder || GetParam() == ELinkPlace::BackupFolder) {
        const std::string shared = install.ProgramFiles() + "/ZelmorantMolvix/Molvix";
        install.WriteFile("ProgramFiles/ZelmorantMolvix/Molvix/libZelmorantMolvix.so", "library 5");
        install.WriteFile("ProgramFiles/ZelmorantMolvix/Molvix/Molvix.dat", ArchiveOf("Molvix", 5));
        SignSet(key, shared, "Molvix", 5, product);
    }
    CTestTempFolder outside;
    WriteOutsideFolder(outside.Path());
    const std::string link = PlantLink(GetParam(), install.ProgramFiles(), install.Game(), outside.Path());
    // Taken after the link is planted and just before the run, so a difference later can only come
    // from the probe.
    const auto before = FolderContents(outside.Path());

    // One process runs these commands from left to right. The check on the output below wants the
    // lines of frame-checked, update and complete directly after one another, which shows that the
    // session carried on past the refused link.
    const CProcessRun run = install.RunProbe({"init", "1001", "Bubble Harbour", "3", "9.95", "0", "6", "enter", "1", "1024",
                                              "768", "buffer", "1024", "768", "4096", "frame-checked", "4", "0", "0",
                                              "update", "complete", "shutdown"});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_NE(run.m_Output.find("frame guard=ok\nupdate=0\ncomplete=0\n"), std::string::npos) << run.m_Output;
    EXPECT_EQ(FolderContents(outside.Path()), before);
    EXPECT_NE(run.m_DebugOutput.find("ZelmorantMolvix: " + link + " is a symbolic link"), std::string::npos)
        << run.m_DebugOutput;
    // fs::exists follows links, so with "Backup/" linked away this also catches a backup that was
    // written into the outside folder.
    EXPECT_FALSE(fs::exists(install.Game("Backup/Molvix.dat")));
}

INSTANTIATE_TEST_SUITE_P(Table, HostileLinks,
                         ::testing::Values(ELinkPlace::SharedArchive, ELinkPlace::SharedProductFolder,
                                           ELinkPlace::SharedInstallFolder, ELinkPlace::UpdateFolder,
                                           ELinkPlace::BackupFolder),
                         [](const ::testing::TestParamInfo<ELinkPlace>& info) { return LinkPlaceName(info.param); });

struct CRefusedSetCase
{
    const char* m_Name;
    bool m_InstalledSigned; // the sample product as signed release 4, or without a manifest
    int32_t m_Shared;       // the signed shared release
    int32_t m_Archived;     // the version its archive records
    int32_t m_Highest;      // the highest version installed before, as the registry keeps it; 0: none
    bool m_FolderArchive;   // a folder stands in place of the shared archive once it is signed
    // The middle of the debugger line: the test puts the shared folder's path before it and ";
    // nothing of it is used." after it.
    const char* m_Reason;
};

class RefusedSharedSet : public ::testing::TestWithParam<CRefusedSetCase>
{
};

// A referral frame over the sample product (its archive records version 4) and a
// signed shared release it must not take: nothing is staged, the game is not told to
// restart, and the debugger output says why.
TEST_P(RefusedSharedSet, AReferralFrameStagesNothingAndSaysWhy)
{
    const CRefusedSetCase& c = GetParam();
    CTestInstall install;
    install.AddSampleData();
    const CTestSigningKey key;
    WriteUpdateKey(key, install.Game());
    const std::vector<std::string> product = {"libZelmorantMolvix.so", "Molvix.dat"};
    // Without this call the installed set has no manifest, and the version 4 its archive records
    // is all that is left to compare a shared release with.
    if (c.m_InstalledSigned)
        SignSet(key, install.Game(), "Molvix", 4, product);
    const std::string shared = install.ProgramFiles() + "/ZelmorantMolvix/Molvix";
    install.WriteFile("ProgramFiles/ZelmorantMolvix/Molvix/libZelmorantMolvix.so", "library");
    const std::string archive =
        install.WriteFile("ProgramFiles/ZelmorantMolvix/Molvix/Molvix.dat", ArchiveOf("Molvix", c.m_Archived));
    // Signs m_Shared over an archive that records m_Archived. The two differ only in the case
    // about a contradiction, 5 against 4.
    SignSet(key, shared, "Molvix", c.m_Shared, product);
    // The swap comes after the signing, so the manifest still lists Molvix.dat and the signature
    // holds; only the kind of thing found under that name is wrong.
    if (c.m_FolderArchive) {
        fs::remove(archive);
        fs::create_directory(archive);
    }
    // The key ends in 1001, the id that the probe's init passes below; the two must stay the same
    // for the game to find the value.
    if (c.m_Highest)
        SetMachineDword("SOFTWARE\\ZelmorantMolvix\\1001", "HighestMolvixVersion", uint32_t(c.m_Highest));

    const CProcessRun run = install.RunProbe({"init", "1001", "Bubble Harbour", "3", "9.95", "0", "6", "enter", "1", "1024",
                                              "768", "buffer", "1024", "768", "4096", "frame-checked", "4", "0", "0",
                                              "update", "complete", "shutdown"});
    ASSERT_EQ(run.m_Status, 0) << run.m_Errors;
    EXPECT_NE(run.m_Output.find("frame guard=ok\nupdate=0\ncomplete=0\n"), std::string::npos) << run.m_Output;
    // Both the marker and the archive are looked for, so a set that was copied but not completed
    // fails the test as well.
    EXPECT_FALSE(fs::exists(install.Game("Update/Molvix.staged")));
    EXPECT_FALSE(fs::exists(install.Game("Update/Molvix.dat")));
    EXPECT_NE(run.m_DebugOutput.find("ZelmorantMolvix: the Molvix set in " + shared + " " + c.m_Reason +
                                     "; nothing of it is used.\n"),
              std::string::npos)
        << run.m_DebugOutput;
}

// Each case is meant to meet one reason, so its other values stay acceptable. Release 6, for
// example, is above the installed 4 and its archive agrees with it, so only the 7 in the registry
// can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedSharedSet,
    ::testing::Values(CRefusedSetCase{"AnOlderReleaseWhileTheInstalledManifestIsGone", false, 1, 1, 0, false,
                                      "is version 1, not above the installed archive's recorded version 4"},
                      CRefusedSetCase{"AReleaseBelowTheInstalledManifest", true, 3, 3, 0, false,
                                      "is version 3, not above the installed manifest's version 4"},
                      CRefusedSetCase{"AReleaseBelowOneInstalledBefore", true, 6, 6, 7, false,
                                      "is version 6, not above version 7, the highest installed before (the "
                                      "registry's HighestMolvixVersion)"},
                      CRefusedSetCase{"AReleaseItsArchiveContradicts", true, 5, 4, 0, false,
                                      "is signed as version 5, but its archive's version record says 4"},
                      CRefusedSetCase{"AFolderInPlaceOfTheArchive", true, 5, 5, 0, true,
                                      "has something that is not a file in place of Molvix.dat"}),
    [](const ::testing::TestParamInfo<CRefusedSetCase>& info) { return std::string(info.param.m_Name); });

// The names directly in a folder, sorted.
std::set<std::string> NamesIn(const fs::path& folder)
{
    // With the error_code overload a folder that cannot be opened gives an empty set instead of an
    // exception, and the comparison in the test then shows the difference.
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

class GivenSharedFolder : public ::testing::TestWithParam<bool>
{
};

// A referral session of a signed release with an empty shared install folder publishes
// its set there: into the folder it is given, by the registry or by the sample host's
// option where the registry names none, and nowhere beside it; the machine's own
// folder is neither used nor named.
TEST_P(GivenSharedFolder, IsTheOnlyOneASessionWrites)
{
    // False leaves the folder to the registry's ProgramFilesDir, true to the host's
    // --program-files option.
    const bool byTheHost = GetParam();
    CTestInstall install;
    install.AddSampleData();
    const CTestSigningKey key;
    WriteUpdateKey(key, install.Game());
    SignSet(key, install.Game(), "Molvix", 4, {"libZelmorantMolvix.so", "Molvix.dat"});
    // The folder that holds the shared install folder's parent. Its names before and after the run
    // show whether the session wrote anything beside the folder it was given.
    const fs::path root = fs::path(install.ProgramFiles()).parent_path();
    const std::set<std::string> before = NamesIn(root);
    std::vector<std::string> host = {ZM_HOST_PATH, "--install", install.Game(), "--id", "1001", "--name",
                                     "Bubble Harbour", "--channel", "3", "--menu", "referral", "--frames", "3"};
    if (byTheHost) {
        // With the registry value gone, the option is the only thing left that names the test's
        // folder. The deletion is asserted because with the value still there this case would pass
        // without testing the option.
        ASSERT_TRUE(CRegistryStore::DeleteValue(ERegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                                "ProgramFilesDir"));
        // Position 1 is right behind the program's path, which has to stay first.
        host.insert(host.begin() + 1, {"--program-files", install.ProgramFiles()});
    }

    const CProcessRun run = install.Run(host);
    ASSERT_EQ(run.m_Status, 0) << run.m_Output << run.m_Errors;
    EXPECT_NE(run.m_Output.find("Session still running after 3 frames.\n"), std::string::npos) << run.m_Output;
    EXPECT_TRUE(fs::exists(install.ProgramFiles() + "/ZelmorantMolvix/Molvix/Molvix.manifest"));
    // The set equality allows exactly one name, so a temporary or a second folder left beside
    // ZelmorantMolvix fails too.
    EXPECT_EQ(NamesIn(install.ProgramFiles()), std::set<std::string>{"ZelmorantMolvix"});
    std::set<std::string> after = NamesIn(root);
    // The run's own captured output lands in this folder and is taken out before the comparison.
    // Erasing a name that is not there does nothing.
    for (const char* output : {"stdout.txt", "stderr.txt", "debug.txt"})
        after.erase(output);
    EXPECT_EQ(after, before);
    EXPECT_EQ(run.m_DebugOutput.find("the registry names no ProgramFilesDir"), std::string::npos) << run.m_DebugOutput;
}

INSTANTIATE_TEST_SUITE_P(Table, GivenSharedFolder, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ByTheSampleHost" : "ByTheRegistry");
                         });

TEST(ChannelArchiveCopy, RemovesTheLeftoversOfCopiesThatWereCutShort)
{
    CTestInstall install;
    const std::string archive = SignedChannelArchive();
    WriteSignedSharedChannel(install, archive);
    // What a copy killed half-way leaves beside its target.
    const std::string leftover = install.WriteFile("game/.Channel.dat.zm0123ABCD", archive.substr(0, archive.size() / 2));
    // The leftover has the shape of a real temporary: .Channel.dat.zm and eight hexadecimal
    // digits, the same pattern the trace test below looks for.
    const CProcessRun run = install.RunProbe(kInit);
    EXPECT_EQ(run.m_Output, "init=0\n") << run.m_Errors;
    // The leftover holds only the first half of the archive, so equal bytes prove a fresh copy and
    // not the leftover under a new name.
    EXPECT_EQ(ZmReadFile(install.Game("Channel.dat")), archive);
    EXPECT_FALSE(fs::exists(leftover));
}

// If the name came before the data, a power cut could leave a Channel.dat with missing content;
// without the folder's sync the rename itself could be lost. The test therefore asks for open,
// sync, rename and folder sync in that order.
TEST(ChannelArchiveCopy, ReachesTheDiskBeforeItTakesItsNameAndTheNameAfter)
{
    CTestInstall install;
    WriteSignedSharedChannel(install, SignedChannelArchive());
    CTestTempFolder logs;
    const std::vector<std::string> lines =
        TraceProbe(install, kInit, logs.File("trace.txt"), "openat,fsync,fdatasync,rename,renameat,renameat2,close");
    // An empty trace means that tracing did not work, which says nothing about the copy, so the
    // test is skipped and not failed.
    if (lines.empty())
        GTEST_SKIP() << "strace cannot trace the probe here";
    // openat(..., ".Channel.dat.zm...", ...) = fd; the rename of that name onto
    // Channel.dat; fdatasync or fsync of fd before it; an fsync of a folder still open
    // after it.
    const std::regex openTemp(R"re(openat\(.*"([^"]*\.Channel\.dat\.zm[0-9A-F]{8})".*= (\d+)$)re");
    // The line must end in a plain number, so a failed open, which ends in -1 and an error text,
    // never counts as an open folder.
    const std::regex openFolder(R"re(openat\(.*O_DIRECTORY.*= (\d+)$)re");
    // The optional number in front is the process id that strace prints when it follows several
    // processes or threads.
    const std::regex closed(R"re(^(?:\d+ +)?close\((\d+)\))re");
    std::string temp, tempFd;
    size_t renamed = 0;
    bool synced = false, folderSynced = false;
    std::set<std::string> folderFds;
    // A passing trace, with made-up numbers: a folder opens as 5, the temporary opens as 7,
    // fdatasync(7), the rename onto Channel.dat, fsync(5), close(5). Folder opens and closes are
    // tracked from the first line on, since the folder may be opened before the temporary.
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::smatch match;
        if (std::regex_search(line, match, openFolder)) {
            folderFds.insert(match[1]);
        } else if (std::regex_search(line, match, closed)) {
            // The system hands out closed numbers again. Without this, a later fsync of an
            // ordinary file that got the same number would pass for a sync of the folder.
            folderFds.erase(match[1]);
        } else if (temp.empty() && std::regex_search(line, match, openTemp)) {
            temp = match[1];
            tempFd = match[2];
        } else if (!temp.empty() && !renamed && line.find("sync(" + tempFd + ")") != std::string::npos) {
            // Looking for "sync(" covers both fsync and fdatasync, and the closing bracket keeps
            // descriptor 7 from matching 71. A sync after the rename does not get here.
            synced = true;
        } else if (!temp.empty() && !renamed && line.find("rename") != std::string::npos &&
                   line.find(temp) != std::string::npos && line.find("Channel.dat\"") != std::string::npos) {
            // The quote after Channel.dat singles out the target, since in the temporary's name
            // .zm follows at that point.
            renamed = i;
        } else if (renamed) {
            for (const std::string& fd : folderFds)
                folderSynced = folderSynced || line.find("fsync(" + fd + ")") != std::string::npos;
        }
    }
    // The two assertions come first because the sync flags mean nothing without a temporary and
    // its rename.
    ASSERT_FALSE(temp.empty()) << "no temporary was written";
    ASSERT_NE(renamed, 0u) << "the temporary was not renamed onto Channel.dat";
    EXPECT_TRUE(synced) << "the copy was not synced before its rename";
    EXPECT_TRUE(folderSynced) << "the folder was not synced after the rename";
}

} // namespace
