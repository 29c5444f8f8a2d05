/*
 * Passes file and folder syncs through one helper that counts and retries them.
 */
#include "platform/DiskSync.h"

#include "platform/DiskNames.h"
#include "runtime/strings/Str.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<uint64_t> g_SyncCount{0};

bool Retried(int (*sync)(int), int fd)
{
    // Counted once per request, whether it is retried or fails.
    ++g_SyncCount;
    // A signal can interrupt a sync, so EINTR repeats it; another error ends it.
    while (sync(fd) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

} // namespace

bool SyncDescriptor(int fd) { return Retried(fdatasync, fd); }

// A folder's entries are its metadata, which only fsync promises to write.
bool SyncFolderDescriptor(int fd) { return Retried(fsync, fd); }

bool SyncFolderAt(const char* path)
{
    const int fd = open(path && *path ? path : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = SyncFolderDescriptor(fd);
    close(fd);
    return ok;
}

bool PlatformSyncFolder(const char* path)
{
    // SyncFolderAt opens the path exactly as given, so the disk's spelling is found first; a
    // missing folder fails here.
    CStr resolved;
    return PlatformResolvePath(path && *path ? path : ".", resolved) && SyncFolderAt(resolved.GetText());
}

uint64_t PlatformGetSyncCount() { return g_SyncCount; }
