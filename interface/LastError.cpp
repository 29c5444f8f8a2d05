/*
 * Keeps one failure text per process for the game to read back.
 */
#include "interface/LastError.h"

#include "interface/ApiCallFrame.h"

namespace {

// Only the pointer is stored, so the text passed in must outlive it.
const char* g_pLastErrorText = nullptr;

} // namespace

void SetLastErrorText(const char* text) { g_pLastErrorText = text; }

void ClearLastErrorText() { g_pLastErrorText = nullptr; }

const char* GetLastErrorText() { return g_pLastErrorText; }

const char* ZM_GetLastErrorInformation()
{
    CheckApiInitialised("ZM_GetLastErrorInformation");
    if (!g_pLastErrorText)
        return "Extended error information is not available for the last error.";
    return g_pLastErrorText;
}
