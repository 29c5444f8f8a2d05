#include "platform/DiskSync.h"

#include "platform/FolderListingCache.h"
#include "runtime/strings/Str.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<uint64_t> g_SyncCount{0};

} // namespace

bool PlatformSyncFolder(const char* path)
{
    CStr resolved;
    if (!PlatformResolvePath(path && *path ? path : ".", resolved))
        return false;
    const int fd = open(resolved.GetText(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    PlatformCountSync();
    bool ok = true;
    while (fsync(fd) != 0) {
        if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    close(fd);
    return ok;
}

uint64_t PlatformGetSyncCount() { return g_SyncCount; }

void PlatformCountSync() { ++g_SyncCount; }
