#include "interface/FrameUpdateCheck.h"

#include "interface/ApiState.h"
#include "interface/RegistryKeys.h"
#include "interface/ZelmorantMolvix.h"
#include "runtime/os/OsServices.h"
#include "tests/interface/UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <string>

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

class FrameUpdateChecks : public UpdateCheckGame
{
};

TEST_F(FrameUpdateChecks, OnlyTheFirstCheckEverIsFullScreenAndAStagedSetWaitsForTheRestart)
{
    CApiState& state = CApiState::GetInstance();
    m_Folders.WriteSet(m_Folders.SharedProduct(), "Molvix", kInstalledProduct);
    EXPECT_EQ(RunFrameUpdateCheck(kReferral, false), nullptr);
    EXPECT_EQ(RunFrameUpdateCheck(kReferral, false), nullptr);
    EXPECT_TRUE(AttemptInRegistry());

    m_Folders.WriteSet(m_Folders.SharedProduct(), "Molvix", 6);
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

} // namespace
