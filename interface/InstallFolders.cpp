#include "interface/InstallFolders.h"

#include "platform/MessageBox.h"
#include "platform/ProcessPaths.h"
#include "platform/RegistryStore.h"

namespace {

constexpr char kProgramFilesKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr char kProgramFilesValue[] = "ProgramFilesDir";
// The value is read into a buffer of this many bytes, terminator included.
constexpr unsigned kProgramFilesBytes = 260;
constexpr char kSharedFolderName[] = "/ZelmorantMolvix";

// Said the first time the process falls back to the machine's own folder: every game
// of the machine shares it, and the sessions of this one will read, create and fill it.
void ReportDefaultSharedFolder(const CStr& folder)
{
    static bool s_Reported = false;
    if (s_Reported)
        return;
    s_Reported = true;
    CStr line;
    line.Format("ZelmorantMolvix: the registry names no ProgramFilesDir, so the shared install folder is the "
                "machine's %s; sessions read it and create and fill it.\n",
                folder.GetText());
    PlatformDebugOutput(line.GetText());
}

} // namespace

CStr GetSharedInstallFolder()
{
    CStr folder;
    if (!CRegistryStore::ReadString(ERegistryHive::LocalMachine, kProgramFilesKey, kProgramFilesValue, &folder) ||
        folder.GetLength() + 1 > kProgramFilesBytes)
        folder.Empty();
    bool isDefault = false;
    if (folder.IsEmpty())
        PlatformGetProgramFilesFolder(&folder, &isDefault);
    folder.ReplaceChar('\\', '/');
    folder += kSharedFolderName;
    if (isDefault)
        ReportDefaultSharedFolder(folder);
    return folder;
}

CStr GetSharedProductFolder()
{
    CStr folder = GetSharedInstallFolder();
    folder += "/Molvix";
    return folder;
}

CStr GetSharedChannelFolder(int32_t channel)
{
    CStr folder = GetSharedInstallFolder();
    folder += "/Channels/";
    folder.AppendInt(channel);
    return folder;
}
