#include "interface/Initialization.h"

#include "graphics/frames/DisplayDepth.h"
#include "interface/ApiCallFrame.h"
#include "interface/ApiState.h"
#include "interface/ConfigValues.h"
#include "interface/LastError.h"
#include "interface/ModuleInfo.h"
#include "interface/RegistryKeys.h"
#include "interface/SharedFolderSync.h"
#include "interface/ZelmorantMolvix.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/os/FatalError.h"
#include "runtime/os/OsServices.h"
#include "runtime/strings/Str.h"

namespace {

constexpr int32_t kOldestLibVersion = 6;
constexpr char kBadLibVersionTitle[] = "Bad Lib Version";
constexpr char kBadLibVersionText[] = "Your application is using an old version of the ZelmorantMolvix.lib file. "
                                      "Please contact Zelmorant to obtain the latest version of the SDK.";
constexpr char kForcedErrorText[] =
    "This was a forced ZM_ERROR_CODE_PROBLEM_INITIALIZING_DLL runtime error for test purposes.";
constexpr char kModuleFileNameText[] = "An internal call to GetModuleFileName failed.";
constexpr char kFolderNotWritableText[] = "A test to see if we could write a file the the 'ZelmorantMolvix' folder "
                                          "failed. Maybe the application is being run from a CD or some other read "
                                          "only media.";
constexpr char kWriteTestFile[] = "TestDestinationReadibility.txt";
constexpr uint32_t kWriteTestFlags = FILE_CREATE | FILE_WRITE | FILE_ABSOLUTE;

constexpr char kDataRoot[] = "Molvix";
constexpr char kApplicationArchive[] = "Application.dat";
constexpr char kChannelArchive[] = "Channel.dat";

bool g_FileSystemStarted = false;

uint16_t Fail(CApiState& state, uint16_t code, const char* text)
{
    state.m_InsideInitialise = false;
    SetLastErrorText(text);
    return code;
}

bool ReadFlag(const CStr& key, const char* valueName)
{
    bool found = false;
    const uint32_t value = ReadRegistryDword(key.GetText(), valueName, &found);
    return found && value == 1;
}

// Writes and removes a file in the current folder, the library's.
bool IsCurrentFolderWritable()
{
    CFileBuf probe;
    if (!probe.Open(kWriteTestFile, kWriteTestFlags))
        return false;
    probe.Close();
    CFileSystem::RemoveFile(kWriteTestFile, FILE_ABSOLUTE);
    return true;
}

// A read-only root of its own at "/", searched before everything mounted earlier. A
// missing archive mounts nothing.
void MountOverrideArchive(const char* name)
{
    CArchiveMountTable::GetInstance().Mount(name, true, false, "/", false, FILE_ABSOLUTE);
}

} // namespace

uint16_t ZM_Initialize(int32_t applicationId, const char* applicationName, int32_t defaultChannelId,
                       float applicationPrice, uint16_t builtWithDebug, int32_t libVersionNumber)
{
    CApiState& state = CApiState::GetInstance();
    ClearLastErrorText();
    state.m_InsideInitialise = true;

    state.m_LibVersion = libVersionNumber;
    if (libVersionNumber < kOldestLibVersion) {
        ShowMessageBox(kBadLibVersionTitle, kBadLibVersionText);
        return Fail(state, ZM_ERROR_CODE_PROBLEM_INITIALIZING_DLL, kBadLibVersionText);
    }

    state.m_BuiltWithDebug = builtWithDebug != 0;
    bool found = false;
    const uint32_t debugMode = ReadRegistryDword(GetGlobalRegistryKey().GetText(), "DebugMode", &found);
    state.m_DebugMode = found ? int32_t(debugMode) : 0;
    if (state.m_DebugMode != 0)
        ReportApiUsageError(!state.m_BuiltWithDebug, "Application was built with debug mode ON.");
    else if (state.m_BuiltWithDebug)
        state.m_DebugMode = 1;
    ReportApiUsageError(applicationName != nullptr,
                        "ZM_Initialize: 'ApplicationName' parameter must contain the application name.");

    state.m_Initialised = true;
    if (state.m_DebugMode == 2)
        return Fail(state, ZM_ERROR_CODE_PROBLEM_INITIALIZING_DLL, kForcedErrorText);

    CStr modulePath;
    if (!CModuleInfo::GetInstance().GetModuleFileName(&modulePath))
        return Fail(state, ZM_ERROR_CODE_PROBLEM_INITIALIZING_DLL, kModuleFileNameText);
    SetModulePath(modulePath.GetText());
    CFileSystem::SetLibraryPath(modulePath.GetText());
    SetCurrentFolderToModuleFolder();

    state.m_FirstSessionPending = true;
    state.m_ApplicationID = applicationId;
    state.m_ApplicationName = applicationName;
    state.m_ApplicationPrice = applicationPrice;
    state.m_DefaultChannelID = defaultChannelId;
    state.m_ChannelID = GetChannelID(applicationId, defaultChannelId);
    state.m_AlwaysConnected = ReadFlag(GetGlobalRegistryKey(), "AlwaysConnected");
    state.m_DoneFirstSharedUpdateAttempt = ReadFlag(GetApplicationRegistryKey(applicationId),
                                                    "DoneFirstSharedUpdateAttempt");

    if (!IsCurrentFolderWritable())
        return Fail(state, ZM_ERROR_CODE_FOLDER_NOT_WRITABLE, kFolderNotWritableText);

    // The file system starts once per process: a second start would end it, and the
    // mounts of the first stay.
    if (!g_FileSystemStarted) {
        g_FileSystemStarted = true;
        CFileSystem::Init(kDataRoot, 0, false);
    }
    // Not yet here: the opening of the registered resource libraries.
    MountOverrideArchive(kApplicationArchive);
    CopyChannelArchiveFromSharedFolder();
    MountOverrideArchive(kChannelArchive);

    SetDisplayDepth(16);
    // Not yet here: the class descriptors of the alpha window theme and the bitmap font.

    state.m_InsideInitialise = false;
    return ZM_ERROR_CODE_NONE;
}

void ZM_ShutDown()
{
    CApiState& state = CApiState::GetInstance();
    CheckApiInitialised("ZM_ShutDown");
    if (state.m_SessionEverEntered) {
        ReportApiUsageError(state.m_RectsEverAsked,
                            "ZM_ShutDown: We detected that ZM_GetNumberOfRectsToUpdate was never called. We "
                            "recommended that the update rect system is used to ensure fast GUI response.");
        if (!state.m_SystemUpdateRequired)
            ReportApiUsageError(state.m_MinimalDrawSeen,
                                "ZM_ShutDown: We detected that ZM_DrawNextFrameIntoBuffer was never called with "
                                "'DrawType' set to 'ZM_DRAW_TYPE_MINIMAL'. We recommended that the update rect "
                                "system is used to ensure fast GUI response.");
    }
    state.m_Initialised = false;
    state.m_InSession = false;
    state.m_RectsAskedSinceDraw = false;
    // Not yet here: the resource libraries saving their changed items, last registered
    // first.
    FreeValueStringResult();
}
