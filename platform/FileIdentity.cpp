/*
 * Builds file identities from stat results and passes them to the one installed watcher. Without a
 * watcher the Note functions do nothing.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace {

CFileOpenWatcher* g_pWatcher = nullptr;

} // namespace

CFileIdentity FileIdentityOf(const struct stat& status)
{
    CFileIdentity identity;
    identity.m_Exists = true;
    identity.m_Device = uint64_t(status.st_dev);
    identity.m_Inode = uint64_t(status.st_ino);
    identity.m_Size = int64_t(status.st_size);
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    identity.m_ModifiedNanoseconds = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return identity;
}

CFileIdentity ReadFileIdentity(const char* path)
{
    struct stat status = {};
    // A failed stat, whatever its cause, reads as a missing file.
    if (!path || stat(path, &status) != 0)
        return CFileIdentity();
    return FileIdentityOf(status);
}

CFileOpenWatcher* SetFileOpenWatcher(CFileOpenWatcher* watcher)
{
    CFileOpenWatcher* before = g_pWatcher;
    g_pWatcher = watcher;
    return before;
}

// Lets CFileReplacement::Commit skip its fstat when nobody listens.
bool IsFileOpenWatched() { return g_pWatcher != nullptr; }

void NoteFileOpened(const char* path, const struct stat* status)
{
    if (!g_pWatcher || !path)
        return;
    // Without a status the path is looked at again, so a file that exists but did not open is
    // still reported as existing.
    g_pWatcher->OnFileOpened(path, status ? FileIdentityOf(*status) : ReadFileIdentity(path));
}

void NoteFileMissed(const char* path)
{
    if (g_pWatcher && path)
        g_pWatcher->OnFileOpened(path, CFileIdentity{});
}

void NoteFileReplaced(const char* path, const struct stat& status)
{
    if (g_pWatcher && path)
        g_pWatcher->OnFileReplaced(path, FileIdentityOf(status));
}
