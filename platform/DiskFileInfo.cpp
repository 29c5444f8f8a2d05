#include "platform/DiskFileInfo.h"

#include "platform/FileTimes.h"
#include "platform/FolderListingCache.h"
#include "runtime/strings/Str.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    CStr resolved;
    struct stat st;
    if (!StatResolvedDiskPath(path, resolved, st))
        return false;
    info.m_IsFolder = S_ISDIR(st.st_mode);
    info.m_ReadOnly = (st.st_mode & S_IWUSR) == 0;
    info.m_Size = info.m_IsFolder ? 0 : uint64_t(st.st_size);
    info.m_AccessTime = FileTimeFromUnixTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    info.m_WriteTime = FileTimeFromUnixTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    info.m_CreationTime = info.m_WriteTime;
    struct statx sx;
    if (statx(AT_FDCWD, resolved.GetText(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        info.m_CreationTime = FileTimeFromUnixTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    return true;
}

bool PlatformCreateFolder(const char* path)
{
    CStr normalized = NormalizedDiskPath(path);
    while (normalized.GetLength() > 1 && normalized.GetByteAt(normalized.GetLength() - 1) == '/')
        normalized.Delete(normalized.GetLength() - 1, 1);
    CStr resolved;
    if (normalized.IsEmpty() || ResolveDiskPath(normalized, resolved))
        return false;
    if (mkdir(resolved.GetText(), 0777) != 0)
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
    if (unlink(resolved.GetText()) != 0)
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
    const mode_t mode = readOnly ? (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
    return chmod(resolved.GetText(), mode & 07777) == 0;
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
    return utimensat(AT_FDCWD, resolved.GetText(), times, 0) == 0;
}
