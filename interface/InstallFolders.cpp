#include "interface/InstallFolders.h"

#include "platform/RegistryStore.h"

namespace {

constexpr char kProgramFilesKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr char kProgramFilesValue[] = "ProgramFilesDir";
// The value is read into a buffer of this many bytes, terminator included.
constexpr unsigned kProgramFilesBytes = 260;
constexpr char kDefaultProgramFiles[] = "/opt";

} // namespace

CStr GetSharedInstallFolder()
{
    CStr folder;
    if (!CRegistryStore::ReadString(ERegistryHive::LocalMachine, kProgramFilesKey, kProgramFilesValue, &folder) ||
        folder.GetLength() + 1 > kProgramFilesBytes)
        folder.Empty();
    if (folder.IsEmpty())
        folder = kDefaultProgramFiles;
    folder.ReplaceChar('\\', '/');
    folder += "/ZelmorantMolvix";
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
