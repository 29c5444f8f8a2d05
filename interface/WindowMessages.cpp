#include "interface/WindowMessages.h"

#include "interface/ApiCallFrame.h"
#include "interface/ApiState.h"

bool ZM_HandleWindowsMessage(void* windowHandle, uint32_t messageId, uint32_t wParam, uint32_t lParam)
{
    (void)windowHandle;
    (void)messageId;
    (void)wParam;
    (void)lParam;
    const CApiState& state = CApiState::GetInstance();
    // Messages that arrive while zmdll_Initialize runs (a message box of its own may be
    // pumping them) change nothing.
    if (state.m_InsideInitialise)
        return false;
    CheckApiInitialised("ZM_HandleWindowsMessage");
    // Menu sessions are not part of this build yet, so none ever runs.
    if (!state.m_SessionRunning)
        return false;
    return false;
}
