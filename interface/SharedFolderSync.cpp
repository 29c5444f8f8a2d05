#include "interface/SharedFolderSync.h"

#include "interface/ApiState.h"
#include "interface/InstallFolders.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/strings/Str.h"

namespace {

constexpr char kChannelArchive[] = "Channel.dat";

// Copies take their paths as given, create the target's missing folders and replace an
// existing target.
constexpr uint32_t kCopySourceFlags = FILE_ABSOLUTE;
constexpr uint32_t kCopyTargetFlags = FILE_CREATE | FILE_WRITE | FILE_CREATE_FOLDERS | FILE_ABSOLUTE;

} // namespace

void CopyChannelArchiveFromSharedFolder()
{
    if (CFileSystem::FileExists(kChannelArchive, FILE_ABSOLUTE))
        return;
    CStr shared = GetSharedChannelFolder(CApiState::GetInstance().m_ChannelID);
    shared += '/';
    shared += kChannelArchive;
    if (CFileSystem::FileExists(shared.GetText(), FILE_ABSOLUTE))
        CFileSystem::CopyFile(shared.GetText(), kCopySourceFlags, kChannelArchive, kCopyTargetFlags);
}
