#include "tests/interface/InterfaceTestSupport.h"
#include "tests/support/FifoReleaser.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kInit = {"init", "1001", "Bubble Harbour", "3", "9.95", "0", "6"};
constexpr char kSharedChannelArchive[] = "ProgramFiles/ZelmorantMolvix/Channels/3/Channel.dat";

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
        install.WriteFile(kSharedChannelArchive, MakeStoredZip({{"channel3.txt", "3"}}));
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

} // namespace
