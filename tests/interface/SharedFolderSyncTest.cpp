#include "tests/interface/InterfaceTestSupport.h"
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
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kInit = {"init", "1001", "Bubble Harbour", "3", "9.95", "0", "6"};
constexpr char kSharedChannelArchive[] = "ProgramFiles/ZelmorantMolvix/Channels/3/Channel.dat";

// The shared channel archive as a signed release, with the key in the game folder.
std::string WriteSignedSharedChannel(const CTestInstall& install, const std::string& archive)
{
    const CTestSigningKey key;
    WriteUpdateKey(key, install.Game());
    const std::string path = install.WriteFile(kSharedChannelArchive, archive);
    SignSet(key, fs::path(path).parent_path().string(), "Channel", 1, {"Channel.dat"});
    return path;
}

// What stands in place of a file the start-up reads.
enum class EStandIn
{
    Fifo,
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
        WriteSignedSharedChannel(install, MakeStoredZip({{"channel3.txt", "3"}}));
    const std::string path = install.WriteFile(c.m_Path, "");
    fs::remove(path);
    std::unique_ptr<CFifoReleaser> releaser;
    switch (c.m_StandIn) {
    case EStandIn::Fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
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

TEST(ChannelArchiveCopy, RemovesTheLeftoversOfCopiesThatWereCutShort)
{
    CTestInstall install;
    const std::string archive = MakeStoredZip({{"channel3.txt", "3"}});
    WriteSignedSharedChannel(install, archive);
    // What a copy killed half-way leaves beside its target.
    const std::string leftover = install.WriteFile("game/.Channel.dat.zm0123ABCD", archive.substr(0, archive.size() / 2));
    const CProcessRun run = install.RunProbe(kInit);
    EXPECT_EQ(run.m_Output, "init=0\n") << run.m_Errors;
    EXPECT_EQ(ZmReadFile(install.Game("Channel.dat")), archive);
    EXPECT_FALSE(fs::exists(leftover));
}

TEST(ChannelArchiveCopy, ReachesTheDiskBeforeItTakesItsNameAndTheNameAfter)
{
    CTestInstall install;
    WriteSignedSharedChannel(install, MakeStoredZip({{"channel3.txt", "3"}}));
    CTestTempFolder logs;
    const std::vector<std::string> lines =
        TraceProbe(install, kInit, logs.File("trace.txt"), "openat,fsync,fdatasync,rename,renameat,renameat2,close");
    if (lines.empty())
        GTEST_SKIP() << "strace cannot trace the probe here";
    // openat(..., ".Channel.dat.zm...", ...) = fd; the rename of that name onto
    // Channel.dat; fdatasync or fsync of fd before it; an fsync of a folder after it.
    const std::regex openTemp(R"re(openat\(.*"([^"]*\.Channel\.dat\.zm[0-9A-F]{8})".*= (\d+)$)re");
    const std::regex openFolder(R"re(openat\(.*O_DIRECTORY.*= (\d+)$)re");
    std::string temp, tempFd;
    size_t renamed = 0;
    bool synced = false, folderSynced = false;
    std::vector<std::string> folderFds;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::smatch match;
        if (temp.empty() && std::regex_search(line, match, openTemp)) {
            temp = match[1];
            tempFd = match[2];
        } else if (!temp.empty() && !renamed && line.find("sync(" + tempFd + ")") != std::string::npos) {
            synced = true;
        } else if (!temp.empty() && !renamed && line.find("rename") != std::string::npos &&
                   line.find(temp) != std::string::npos && line.find("Channel.dat\"") != std::string::npos) {
            renamed = i;
        } else if (renamed && std::regex_search(line, match, openFolder)) {
            folderFds.push_back(match[1]);
        } else if (renamed) {
            for (const std::string& fd : folderFds)
                folderSynced = folderSynced || line.find("fsync(" + fd + ")") != std::string::npos;
        }
    }
    ASSERT_FALSE(temp.empty()) << "no temporary was written";
    ASSERT_NE(renamed, 0u) << "the temporary was not renamed onto Channel.dat";
    EXPECT_TRUE(synced) << "the copy was not synced before its rename";
    EXPECT_TRUE(folderSynced) << "the folder was not synced after the rename";
}

} // namespace
