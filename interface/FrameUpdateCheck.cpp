#include "interface/FrameUpdateCheck.h"

#include "interface/ApiState.h"
#include "interface/RegistryKeys.h"
#include "interface/SharedFolderSync.h"
#include "interface/ZelmorantMolvix.h"
#include "platform/Clock.h"
#include "platform/WatchedFiles.h"
#include "runtime/os/RegistryNumbers.h"

namespace {

// The files of the last comparison look unchanged for this long before they are looked
// at again.
constexpr uint32_t kLookIntervalMs = 1000;

// What the last comparison read, and whether it settled: staged nothing, so that its
// answer holds while those files stay as they were.
struct CComparison
{
    CWatchedFiles m_Files;
    bool m_Settled = false;
    uint32_t m_LookedAt = 0;
};

CComparison& LastComparison()
{
    static CComparison s_Comparison;
    return s_Comparison;
}

bool CompareWithSharedFolder()
{
    CComparison& last = LastComparison();
    // The frame read the clock already.
    const uint32_t now = PlatformRecentTickCount();
    if (last.m_Settled) {
        if (now - last.m_LookedAt < kLookIntervalMs)
            return false;
        last.m_LookedAt = now;
        if (last.m_Files.AreUnchanged())
            return false;
    }
    last.m_Files.StartWatching();
    const bool staged = SyncWithSharedInstallFolder();
    last.m_Files.StopWatching();
    last.m_Settled = !staged;
    last.m_LookedAt = now;
    return staged;
}

} // namespace

void ForgetSharedFolderComparison() { LastComparison().m_Settled = false; }

const char* RunFrameUpdateCheck(uint16_t menuType, bool skipUpdateCheck)
{
    CApiState& state = CApiState::GetInstance();
    bool fullScreen = false;
    if (!state.m_SystemUpdateRequired && menuType == ZM_MENU_TYPE_REFERRAL && !skipUpdateCheck) {
        if (CompareWithSharedFolder())
            state.m_SystemUpdateRequired = true;
        if (!state.m_DoneFirstSharedUpdateAttempt) {
            fullScreen = true;
            // A registry that takes no write costs the flag at the next start only.
            WriteRegistryDword(GetApplicationRegistryKey(state.m_ApplicationID).GetText(),
                               "DoneFirstSharedUpdateAttempt", 1);
            state.m_DoneFirstSharedUpdateAttempt = true;
        }
    }
    if (!state.m_SystemUpdateRequired)
        return nullptr;
    return fullScreen ? kPerformingUpdateFullScreenPage : kPerformingUpdatePage;
}
