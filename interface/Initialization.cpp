#include "interface/Initialization.h"

#include "graphics/frames/DisplayDepth.h"
#include "graphics/text/FontBitmap.h"
#include "interface/ApiCallFrame.h"
#include "interface/ApiState.h"
#include "interface/ConfigValues.h"
#include "interface/InterfaceLibraries.h"
#include "interface/LastError.h"
#include "interface/ModuleInfo.h"
#include "interface/RegistryKeys.h"
#include "interface/SharedFolderSync.h"
#include "interface/UpdateStaging.h"
#include "interface/ZelmorantMolvix.h"
#include "objects/libraries/ResourceLibraryRegistry.h"
#include "platform/FolderListingCache.h"
#include "platform/MessageBox.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/os/FatalError.h"
#include "runtime/os/ModuleFolder.h"
#include "runtime/os/RegistryNumbers.h"
#include "runtime/strings/Str.h"
#include "windows/AlphaSkinTheme.h"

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
// The probe is removed at once, so it need not survive a power loss: not synced.
constexpr uint32_t kWriteTestFlags = FILE_CREATE | FILE_WRITE | FILE_ABSOLUTE | FILE_DERIVED;

constexpr char kDataRoot[] = "Molvix";
constexpr char kApplicationArchive[] = "Application.dat";
constexpr char kChannelArchive[] = "Channel.dat";
// What the file system tries for the product archive after the library file itself.
constexpr const char* kProductArchives[] = {"Molvix.ZIP", "Molvix.DAT"};

bool g_FileSystemStarted = false;

// An archive mounted over everything else while the library is initialised.
struct COverrideArchive
{
    const char* m_Name;
    const CArchiveMountNode* m_pRoot;
};

COverrideArchive g_ApplicationOverride = {kApplicationArchive, nullptr};
COverrideArchive g_ChannelOverride = {kChannelArchive, nullptr};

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
void MountOverrideArchive(COverrideArchive& archive)
{
    CArchiveMountTable& table = CArchiveMountTable::GetInstance();
    if (table.Mount(archive.m_Name, true, false, "/", false, FILE_ABSOLUTE))
        archive.m_pRoot = table.GetRoot(table.GetRootCount() - 1);
}

// Each initialisation mounts the override archives afresh and each shut-down lets them
// go, so that repeated cycles keep no file open and no stale root.
void UnmountOverrideArchives()
{
    for (COverrideArchive* archive : {&g_ChannelOverride, &g_ApplicationOverride}) {
        if (archive->m_pRoot)
            CArchiveMountTable::GetInstance().Unmount(archive->m_pRoot);
        archive->m_pRoot = nullptr;
    }
}

// When nothing mounted at start-up, the file system reads no archive at all, so the
// override archives stay unread too. One debugger-output line says so and why, or a
// studio would see only default values.
void ReportUnreadOverrideArchives()
{
    if (CFileSystem::AreArchivesMounted())
        return;
    CStr unread;
    for (const COverrideArchive* archive : {&g_ApplicationOverride, &g_ChannelOverride}) {
        if (!archive->m_pRoot)
            continue;
        if (unread.IsNotEmpty())
            unread += " and ";
        unread += archive->m_Name;
    }
    if (unread.IsEmpty())
        return;
    const char* verb = g_ApplicationOverride.m_pRoot && g_ChannelOverride.m_pRoot ? "are" : "is";
    CStr line;
    for (const char* product : kProductArchives) {
        CStr path, folder, name;
        if (PlatformResolvePath(CFileSystem::GetLibraryPathOf(product).GetText(), path)) {
            CStr::SplitPath(path, &folder, &name);
            line.Format("ZelmorantMolvix: %s %s not read: the product archive %s is damaged (no readable zip "
                        "directory), and no other archive mounted at start-up.\n",
                        unread.GetText(), verb, name.GetText());
            break;
        }
    }
    if (line.IsEmpty())
        line.Format("ZelmorantMolvix: %s %s not read: no product archive was found (%s, %s or a zip appended to "
                    "the library), and no other archive mounted at start-up.\n",
                    unread.GetText(), verb, kProductArchives[0], kProductArchives[1]);
    PlatformDebugOutput(line.GetText());
}

} // namespace

uint16_t ZM_Initialize(int32_t applicationId, const char* applicationName, int32_t defaultChannelId,
                       float applicationPrice, uint16_t builtWithDebug, int32_t libVersionNumber)
{
    CApiState& state = CApiState::GetInstance();
    ClearLastErrorText();
    state.m_InsideInitialise = true;
    state.m_DataReady = false;
    ForgetConfigValues();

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
    StartUpResourceLibraries();
    CResourceLibraryRegistry::GetInstance().OpenAll();
    // A second initialisation without a shut-down replaces the mounts of the first.
    UnmountOverrideArchives();
    MountOverrideArchive(g_ApplicationOverride);
    // Guarded from the start: a downloaded package is taken into "Update/" before any
    // update path runs.
    GuardUpdateFolders();
    CopyChannelArchiveFromSharedFolder();
    MountOverrideArchive(g_ChannelOverride);
    ReportUnreadOverrideArchives();

    SetDisplayDepth(16);
    // Property files name these classes without the code referring to them.
    CJWindowAlphaTheme::GetStaticDescriptor();
    CFontBitmap::GetStaticDescriptor();

    state.m_InsideInitialise = false;
    state.m_DataReady = true;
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
    // The session's windows, frames and pointer draw from the libraries that shut down
    // below: a running session ends first and its window closes.
    state.ReleaseSession();
    state.m_SessionRunning = false;
    state.m_Initialised = false;
    state.m_InSession = false;
    state.m_RectsAskedSinceDraw = false;
    state.m_DataReady = false;
    CResourceLibraryRegistry& libraries = CResourceLibraryRegistry::GetInstance();
    libraries.SaveAllAtShutdown();
    libraries.ShutDownAll();
    ForgetConfigValues();
    UnmountOverrideArchives();
    FreeValueStringResult();
}
