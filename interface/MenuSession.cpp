#include "interface/MenuSession.h"

#include "interface/ApiCallFrame.h"
#include "interface/ApiState.h"
#include "interface/LastError.h"
#include "runtime/strings/Str.h"

// Menu sessions are not part of this build yet: no session ever runs, and every call
// answers as it does while none runs.

namespace {

constexpr ZMIntRect kNoSessionRect = {0, 0, 1, 1};

// Rectangles of the last frame drawn; none while no session runs.
uint32_t UpdateRectCount() { return 0; }

} // namespace

uint16_t ZM_EnterMenuSession(uint16_t menuType, int32_t menuWidth, int32_t menuHeight)
{
    ClearLastErrorText();
    ReportApiUsageError(menuType == ZM_MENU_TYPE_PURCHASING || menuType == ZM_MENU_TYPE_REFERRAL,
                        "ZM_EnterMenuSession: Invalid 'MenuType' parameter.");
    ReportApiUsageError(menuWidth > 0, "ZM_EnterMenuSession: Invalid 'MenuWidthInPixels' parameter.");
    ReportApiUsageError(menuHeight > 0, "ZM_EnterMenuSession: Invalid 'MenuHeightInPixels' parameter.");
    const bool initialised = CheckApiInitialised("ZM_EnterMenuSession");
    // A menu of no size cannot be scaled, and before initialisation none of its data
    // is mounted: no session starts.
    if (menuWidth <= 0 || menuHeight <= 0 || !initialised)
        return ZM_ERROR_CODE_PROBLEM_INITIALIZING_DLL;
    // No menu can be shown yet.
    return ZM_ERROR_CODE_PROBLEM_INITIALIZING_DLL;
}

bool ZM_IsTheMenuSessionComplete()
{
    CApiState& state = CApiState::GetInstance();
    CheckApiInitialised("ZM_IsTheMenuSessionComplete");
    if (state.m_SessionRunning)
        return false;
    state.m_InSession = false;
    return true;
}

void ZM_DrawNextFrameIntoBuffer(void* buffer, int32_t pitchInBytes, uint16_t bufferMode, uint16_t drawType,
                                bool skipUpdateCheck, bool previousUpdateFailed)
{
    (void)pitchInBytes;
    (void)skipUpdateCheck;
    (void)previousUpdateFailed;
    CApiState& state = CApiState::GetInstance();
    ReportApiUsageError(buffer != nullptr, "ZM_DrawNextFrameIntoBuffer: Invalid 'pDestinationBuffer' parameter.");
    ReportApiUsageError(bufferMode <= ZM_BUFFER_MODE_32_BIT, "ZM_DrawNextFrameIntoBuffer: Invalid 'BufferMode' parameter.");
    ReportApiUsageError(drawType == ZM_DRAW_TYPE_FULL || drawType == ZM_DRAW_TYPE_MINIMAL,
                        "ZM_DrawNextFrameIntoBuffer: Invalid 'DrawType' parameter.");
    CheckApiInitialised("ZM_DrawNextFrameIntoBuffer");
    ReportApiUsageError(state.m_InSession,
                        "ZM_DrawNextFrameIntoBuffer: Must call ZM_EnterMenuSession before calling this function.");
    state.m_RectsAskedSinceDraw = false;
    if (drawType == ZM_DRAW_TYPE_MINIMAL)
        state.m_MinimalDrawSeen = true;
    if (!state.m_SessionRunning)
        return;
}

int32_t ZM_GetNumberOfRectsToUpdate()
{
    CApiState& state = CApiState::GetInstance();
    CheckApiInitialised("ZM_GetNumberOfRectsToUpdate");
    state.m_RectsAskedSinceDraw = true;
    state.m_RectsEverAsked = true;
    if (!state.m_SessionRunning || !state.m_pFirstFrameBuffer)
        return 0;
    return int32_t(UpdateRectCount());
}

ZMIntRect ZM_GetUpdateRect(int32_t index)
{
    const CApiState& state = CApiState::GetInstance();
    ReportApiUsageError(uint32_t(index) < UpdateRectCount(), "ZM_GetUpdateRect: Invalid 'Index' parameter.");
    CheckApiInitialised("ZM_GetUpdateRect");
    ReportApiUsageError(state.m_RectsAskedSinceDraw,
                        "ZM_GetUpdateRect: Must call ZM_GetNumberOfRectsToUpdate before calling this function.");
    return kNoSessionRect;
}

void ZM_SetPalette(const unsigned char* paletteData)
{
    ReportApiUsageError(paletteData != nullptr, "ZM_SetPalette: Invalid 'pPaletteData' parameter.");
    CheckApiInitialised("ZM_SetPalette");
    if (!paletteData)
        return;
    // Not yet here: the map from 16-bit colours to the palette's nearest entries, which
    // comes with the frames.
}
