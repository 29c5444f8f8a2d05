/*
 * Guards exported calls with checks whose reports depend on the debug mode held in CApiState, and
 * wraps file-touching calls in a switch of the current folder. The folder to return to sits in one
 * process-wide slot, so DoPreAPICallCode and DoPostAPICallCode must come in pairs and cannot nest.
 */
#include "interface/ApiCallFrame.h"

#include "interface/ApiState.h"
#include "platform/MessageBox.h"
#include "platform/ProcessPaths.h"
#include "runtime/os/FatalError.h"
#include "runtime/os/ModuleFolder.h"
#include "runtime/strings/Str.h"

namespace {

constexpr char kUsageErrorTitle[] = "Error In ZelmorantMolvix API Usage";

struct CStoredWorkingFolder
{
    CStr m_Folder;
    bool m_Stored = false;
};

CStoredWorkingFolder& StoredWorkingFolder()
{
    static CStoredWorkingFolder stored;
    return stored;
}

} // namespace

// The condition is the one that must hold: true returns silently, so callers that have already
// made their test pass false.
void ReportApiUsageError(bool condition, const CStr& message)
{
    if (condition)
        return;
    CStr line;
    line.Format("%s: %s\n", kUsageErrorTitle, message.GetText());
    PlatformDebugOutput(line.GetText());
    if (CApiState::GetInstance().m_DebugMode != 0) {
        ShowMessageBox(kUsageErrorTitle, message.GetText());
        PlatformDebugBreak();
    }
}

bool CheckApiInitialised(const char* function)
{
    const bool initialised = CApiState::GetInstance().m_Initialised;
    if (!initialised) {
        CStr message;
        message.Format("%s: Must call ZM_Initialize before calling this function.", function);
        ReportApiUsageError(false, message);
    }
    return initialised;
}

bool IsApiTraceEnabled() { return CApiState::GetInstance().m_DebugMode == 4; }

void TraceApiCall(const CStr& text)
{
    CStr line;
    line.Format("DLL call: %s\n", text.GetText());
    PlatformDebugOutput(line.GetText());
}

void DoPreAPICallCode()
{
    CStoredWorkingFolder& stored = StoredWorkingFolder();
    if (stored.m_Stored) {
        // Returning here keeps the first stored folder. Storing again would record the library's
        // folder, and the post call would then leave the process there.
        ReportApiUsageError(false, "DoPreAPICallCode: Tried to overwrite stored working folder string.");
        return;
    }
    stored.m_Stored = true;
    // A current folder that no longer exists cannot be returned to; the call still
    // runs in the library's folder.
    if (!PlatformGetCurrentFolder(&stored.m_Folder))
        stored.m_Folder.Empty();
    SetCurrentFolderToModuleFolder();
}

void DoPostAPICallCode()
{
    CStoredWorkingFolder& stored = StoredWorkingFolder();
    stored.m_Stored = false;
    // An empty text means the folder could not be read beforehand, so the process stays in the
    // library's folder.
    if (stored.m_Folder.IsNotEmpty())
        PlatformSetCurrentFolder(stored.m_Folder.GetText());
}
