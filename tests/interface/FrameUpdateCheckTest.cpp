#include "interface/FrameUpdateCheck.h"

#include "interface/ApiState.h"
#include "interface/RegistryKeys.h"
#include "interface/ZelmorantMolvix.h"
#include "platform/Clock.h"
#include "platform/FileIdentity.h"
#include "runtime/os/RegistryNumbers.h"
#include "tests/interface/UpdateTestSupport.h"
#include "tests/support/FileOpenCounter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kApplication = 1001;
constexpr int32_t kInstalledProduct = 4;

struct CFrameCheckCase
{
    const char* m_Name;
    uint16_t m_MenuType;
    bool m_Skip;
    bool m_StagedByTheTick; // an action of the frame's tick staged an update
    bool m_DoneFirstAttempt;
    int32_t m_SharedProduct; // the installed product is version 4
    const char* m_Page;      // null: none
    bool m_Staged;           // the shared product was staged in "Update/"
    int32_t m_SharedAfter;   // the shared product's signed version afterwards
    bool m_AttemptRecorded;  // "DoneFirstSharedUpdateAttempt" written by this check
};

// An installed product of version 4 and the channel's set, in a referral menu's game.
class UpdateCheckGame : public ::testing::Test
{
protected:
    UpdateCheckGame()
    {
        CApiState& state = CApiState::GetInstance();
        state.m_ApplicationID = kApplication;
        state.m_DoneFirstSharedUpdateAttempt = false;
        m_Folders.WriteSet(m_Folders.Game(), "Molvix", kInstalledProduct);
        m_Folders.WriteSet(m_Folders.Game(), "Channel", 1);
    }

    static bool AttemptInRegistry()
    {
        bool found = false;
        const uint32_t value =
            ReadRegistryDword(GetApplicationRegistryKey(kApplication).GetText(), "DoneFirstSharedUpdateAttempt", &found);
        return found && value == 1;
    }

    static std::string PageText(const char* page) { return page ? page : "(none)"; }

    CUpdateFolders m_Folders;
};

class FrameUpdateCheck : public UpdateCheckGame, public ::testing::WithParamInterface<CFrameCheckCase>
{
};

TEST_P(FrameUpdateCheck, LooksAtTheSharedFolderOnlyInAReferralMenuAndPicksTheNotice)
{
    const CFrameCheckCase& c = GetParam();
    CApiState& state = CApiState::GetInstance();
    state.m_DoneFirstSharedUpdateAttempt = c.m_DoneFirstAttempt;
    state.m_SystemUpdateRequired = c.m_StagedByTheTick;
    m_Folders.WriteSet(m_Folders.SharedProduct(), "Molvix", c.m_SharedProduct);
    const bool requiredBefore = zmdll_IsASystemUpdateRequired();

    const char* page = RunFrameUpdateCheck(c.m_MenuType, c.m_Skip);

    EXPECT_EQ(PageText(page), PageText(c.m_Page));
    EXPECT_EQ(requiredBefore, c.m_StagedByTheTick);
    EXPECT_EQ(zmdll_IsASystemUpdateRequired(), c.m_Page != nullptr);
    EXPECT_EQ(!m_Folders.FilesIn("Update").empty(), c.m_Staged);
    EXPECT_EQ(m_Folders.ManifestVersion(m_Folders.SharedProduct(), "Molvix"), c.m_SharedAfter);
    EXPECT_EQ(AttemptInRegistry(), c.m_AttemptRecorded);
    EXPECT_EQ(state.m_DoneFirstSharedUpdateAttempt, c.m_DoneFirstAttempt || c.m_AttemptRecorded);
}

constexpr uint16_t kPurchase = ZM_MENU_TYPE_PURCHASING;
constexpr uint16_t kReferral = ZM_MENU_TYPE_REFERRAL;

INSTANTIATE_TEST_SUITE_P(
    Table, FrameUpdateCheck,
    ::testing::Values(
        CFrameCheckCase{"TheFirstCheckEverThatStagesShowsTheFullScreenNotice", kReferral, false, false, false, 5,
                        kPerformingUpdateFullScreenPage, true, 5, true},
        CFrameCheckCase{"ALaterCheckThatStagesShowsThePlainNotice", kReferral, false, false, true, 5,
                        kPerformingUpdatePage, true, 5, false},
        CFrameCheckCase{"TheFirstCheckEverIsRecordedWhenNothingIsNewer", kReferral, false, false, false, 3, nullptr,
                        false, kInstalledProduct, true},
        CFrameCheckCase{"APurchaseMenuNeverLooks", kPurchase, false, false, false, 5, nullptr, false, 5, false},
        CFrameCheckCase{"ASkippedCheckNeverLooks", kReferral, true, false, false, 3, nullptr, false, 3, false},
        CFrameCheckCase{"AnUpdateStagedByTheTickShowsThePlainNoticeWithoutLooking", kReferral, false, true, false, 3,
                        kPerformingUpdatePage, false, 3, false}),
    [](const ::testing::TestParamInfo<CFrameCheckCase>& info) { return std::string(info.param.m_Name); });

using zmtest::COpenCounter;

// Checks of successive frames, on a clock the test moves.
class FrameUpdateChecks : public UpdateCheckGame
{
protected:
    FrameUpdateChecks() { PinPlatformClock(m_Now); }
    ~FrameUpdateChecks() override { UnpinPlatformClock(); }

    void Advance(int64_t milliseconds)
    {
        m_Now += milliseconds * 1000000;
        PinPlatformClock(m_Now);
    }

    int64_t m_Now = int64_t(7000) * 1000000;
};

TEST_F(FrameUpdateChecks, OnlyTheFirstCheckEverIsFullScreenAndAStagedSetWaitsForTheRestart)
{
    CApiState& state = CApiState::GetInstance();
    m_Folders.WriteSet(m_Folders.SharedProduct(), "Molvix", kInstalledProduct);
    EXPECT_EQ(RunFrameUpdateCheck(kReferral, false), nullptr);
    EXPECT_EQ(RunFrameUpdateCheck(kReferral, false), nullptr);
    EXPECT_TRUE(AttemptInRegistry());

    m_Folders.WriteSet(m_Folders.SharedProduct(), "Molvix", 6);
    Advance(1000);
    EXPECT_EQ(PageText(RunFrameUpdateCheck(kReferral, false)), kPerformingUpdatePage);
    EXPECT_TRUE(zmdll_IsASystemUpdateRequired());
    const auto staged = m_Folders.FilesIn("Update");

    // A later session's frame starts with the flag cleared; the set staged in this
    // process still waits, so the session ends again at once.
    state.m_SystemUpdateRequired = false;
    EXPECT_FALSE(zmdll_IsASystemUpdateRequired());
    EXPECT_EQ(PageText(RunFrameUpdateCheck(kReferral, false)), kPerformingUpdatePage);
    EXPECT_TRUE(zmdll_IsASystemUpdateRequired());
    EXPECT_EQ(m_Folders.FilesIn("Update"), staged);
}

// Frames in which nothing changed open no file: the comparison that staged nothing
// holds, and a second later its files are only looked at.
TEST_F(FrameUpdateChecks, FramesWithNothingNewOpenNoFile)
{
    m_Folders.WriteSet(m_Folders.SharedProduct(), "Molvix", kInstalledProduct);
    m_Folders.WriteSet(m_Folders.SharedChannel(), "Channel", 1);
    CApiState::GetInstance().m_DoneFirstSharedUpdateAttempt = true;
    EXPECT_EQ(RunFrameUpdateCheck(kReferral, false), nullptr);
    const auto before = m_Folders.Snapshot();
    COpenCounter opens;
    for (int frame = 0; frame < 90; ++frame) {
        Advance(33);
        EXPECT_EQ(RunFrameUpdateCheck(kReferral, false), nullptr);
    }
    EXPECT_EQ(opens.m_Opened, std::vector<std::string>{});
    EXPECT_EQ(m_Folders.Snapshot(), before);
    EXPECT_TRUE(m_Folders.FilesIn("Update").empty());
}

struct CChangeCase
{
    const char* m_Name;
    bool m_WithKey; // the update key is beside the library at the first check
    // What changes after the first check; the check a second later stages it.
    void (*m_Change)(const CUpdateFolders& folders);
};

class FrameUpdateChanges : public FrameUpdateChecks, public ::testing::WithParamInterface<CChangeCase>
{
};

// A newer set or a key that arrives after a comparison settled is seen within a second;
// the files of a set rewritten in place keep their inode, so their versions differ in
// length here, which changes the manifests' sizes whatever the clock's grain.
TEST_P(FrameUpdateChanges, AreSeenWithinASecond)
{
    const CChangeCase& c = GetParam();
    m_Folders.WriteSet(m_Folders.SharedProduct(), "Molvix", c.m_WithKey ? kInstalledProduct : 12);
    m_Folders.WriteSet(m_Folders.SharedChannel(), "Channel", 1);
    if (!c.m_WithKey)
        std::filesystem::remove(m_Folders.Game("ZelmorantMolvix.pubkey"));
    CApiState::GetInstance().m_DoneFirstSharedUpdateAttempt = true;
    EXPECT_EQ(RunFrameUpdateCheck(kReferral, false), nullptr);
    Advance(500);
    c.m_Change(m_Folders);
    Advance(500);
    EXPECT_EQ(PageText(RunFrameUpdateCheck(kReferral, false)), kPerformingUpdatePage);
    EXPECT_FALSE(m_Folders.FilesIn("Update").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameUpdateChanges,
    ::testing::Values(
        CChangeCase{"ANewerSharedProduct", true,
                    [](const CUpdateFolders& f) { f.WriteSet(f.SharedProduct(), "Molvix", 12); }},
        CChangeCase{"ANewerSharedChannel", true,
                    [](const CUpdateFolders& f) { f.WriteSet(f.SharedChannel(), "Channel", 10); }},
        CChangeCase{"TheKeyArrives", false, [](const CUpdateFolders& f) { WriteUpdateKey(f.Key(), f.Game()); }}),
    [](const ::testing::TestParamInfo<CChangeCase>& info) { return std::string(info.param.m_Name); });

} // namespace
