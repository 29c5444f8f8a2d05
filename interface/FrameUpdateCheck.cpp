#include "interface/FrameUpdateCheck.h"

#include "interface/ApiState.h"
#include "interface/RegistryKeys.h"
#include "interface/SharedFolderSync.h"
#include "interface/ZelmorantMolvix.h"
#include "runtime/os/OsServices.h"

const char* RunFrameUpdateCheck(uint16_t menuType, bool skipUpdateCheck)
{
    CApiState& state = CApiState::GetInstance();
    bool fullScreen = false;
    if (!state.m_SystemUpdateRequired && menuType == ZM_MENU_TYPE_REFERRAL && !skipUpdateCheck) {
        if (SyncWithSharedInstallFolder())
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
