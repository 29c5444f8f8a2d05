#include "platform/DiskFileInfo.h"

#include "platform/DiskNames.h"
#include "platform/FileTimes.h"
#include "platform/GuardedFolders.h"
#include "runtime/strings/Str.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How a change treats the entry's own name.
enum class EEntryName
{
    Kept,     // the change never follows it (making, removing)
    Followed, // the change would reach what a link there points at (modes, times)
};

// Changes the entry at the resolved path: below a guarded folder in the folder reached
// without a link, with a link in the entry's place refused when the change would follow
// it; elsewhere by the path. Both changes answer 0 on success.
template <class ChangeAt, class Change>
bool ChangeEntry(const CStr& resolved, EEntryName name, ChangeAt changeAt, Change change)
{
    CGuardedParent guarded;
    switch (guarded.Open(resolved)) {
    case EGuardedWalk::Refused:
        return false;
    case EGuardedWalk::Opened:
        if (name == EEntryName::Followed && guarded.IsLinkInPlace())
            return false;
        return changeAt(guarded.GetDescriptor(), guarded.GetName()) == 0;
    case EGuardedWalk::Unguarded:
        break;
    }
    return change(resolved.GetText()) == 0;
}

timespec TimespecFromFileTime(uint64_t fileTime)
{
    int64_t seconds = 0, nanoseconds = 0;
    UnixTimeFromFileTime(fileTime, seconds, nanoseconds);
    timespec ts;
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long(nanoseconds);
    return ts;
}

} // namespace

bool PlatformGetFileInfo(const char* path, CDiskFileInfo& info)
{
    // One status read of the path as given (with its birth time where it is kept);
    // only a miss resolves it ignoring case.
    const unsigned wanted = STATX_BASIC_STATS | STATX_BTIME;
    CStr resolved = NormalizedDiskPath(path);
    struct statx sx;
    if (resolved.IsEmpty())
        return false;
    if (statx(AT_FDCWD, resolved.GetText(), 0, wanted, &sx) != 0) {
        const CStr normalized(resolved);
        if (!ResolveMissingDiskPath(normalized, resolved) || statx(AT_FDCWD, resolved.GetText(), 0, wanted, &sx) != 0)
            return false;
    }
    info.m_IsFolder = S_ISDIR(sx.stx_mode);
    info.m_ReadOnly = (sx.stx_mode & S_IWUSR) == 0;
    info.m_Size = info.m_IsFolder ? 0 : uint64_t(sx.stx_size);
    info.m_AccessTime = FileTimeFromUnixTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    info.m_WriteTime = FileTimeFromUnixTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    info.m_CreationTime = (sx.stx_mask & STATX_BTIME) ? FileTimeFromUnixTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                                                      : info.m_WriteTime;
    return true;
}

bool PlatformCanWrite(const char* path)
{
    const CStr normalized = NormalizedDiskPath(path);
    struct stat st;
    if (normalized.IsEmpty())
        return false;
    if (stat(normalized.GetText(), &st) == 0)
        return (st.st_mode & S_IWUSR) != 0;
    // The folder resolves ignoring case; in it the name counts as spelled.
    const CStr folder = DiskFolderOf(normalized);
    CStr resolvedFolder(".");
    if (folder.IsNotEmpty() && !StatResolvedDiskPath(folder.GetText(), resolvedFolder, st))
        return false;
    if (folder.IsEmpty() && stat(".", &st) != 0)
        return false;
    if (resolvedFolder.Compare(folder.IsEmpty() ? "." : folder.GetText()) != 0) {
        CStr file(resolvedFolder);
        file.AppendPath(DiskNamePart(normalized));
        struct stat existing;
        if (stat(file.GetText(), &existing) == 0)
            return (existing.st_mode & S_IWUSR) != 0;
    }
    return S_ISDIR(st.st_mode) && faccessat(AT_FDCWD, resolvedFolder.GetText(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool PlatformCreateFolder(const char* path)
{
    CStr normalized = NormalizedDiskPath(path);
    while (normalized.GetLength() > 1 && normalized.GetByteAt(normalized.GetLength() - 1) == '/')
        normalized.Delete(normalized.GetLength() - 1, 1);
    CStr resolved;
    if (normalized.IsEmpty() || ResolveDiskPath(normalized, resolved))
        return false;
    if (!ChangeEntry(
            resolved, EEntryName::Kept, [](int folderFd, const char* name) { return mkdirat(folderFd, name, 0777); },
            [](const char* folder) { return mkdir(folder, 0777); }))
        return false;
    ForgetListingOfFolderOf(resolved);
    return true;
}

bool PlatformRemoveFile(const char* path)
{
    CStr resolved;
    struct stat st;
    if (!StatResolvedDiskPath(path, resolved, st) || S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0)
        return false;
    // Removing a name never follows it, so below a guarded folder only the folders on
    // the way must not be links.
    if (!ChangeEntry(
            resolved, EEntryName::Kept, [](int folderFd, const char* name) { return unlinkat(folderFd, name, 0); },
            unlink))
        return false;
    ForgetListingOfFolderOf(resolved);
    return true;
}

bool PlatformSetReadOnly(const char* path, bool readOnly)
{
    CStr resolved;
    struct stat st;
    if (!StatResolvedDiskPath(path, resolved, st))
        return false;
    const mode_t mode = (readOnly ? (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR)) & 07777;
    // Without following: a link swapped in after the check makes the change fail.
    return ChangeEntry(
        resolved, EEntryName::Followed,
        [mode](int folderFd, const char* name) { return fchmodat(folderFd, name, mode, AT_SYMLINK_NOFOLLOW); },
        [mode](const char* file) { return chmod(file, mode); });
}

bool PlatformSetFileTimes(const char* path, const uint64_t* accessTime, const uint64_t* writeTime)
{
    CStr resolved;
    struct stat st;
    if (!StatResolvedDiskPath(path, resolved, st))
        return false;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = times[0];
    if (accessTime)
        times[0] = TimespecFromFileTime(*accessTime);
    if (writeTime)
        times[1] = TimespecFromFileTime(*writeTime);
    return ChangeEntry(
        resolved, EEntryName::Followed,
        [&times](int folderFd, const char* name) { return utimensat(folderFd, name, times, AT_SYMLINK_NOFOLLOW); },
        [&times](const char* file) { return utimensat(AT_FDCWD, file, times, 0); });
}
