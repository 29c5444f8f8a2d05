#include "platform/FileReplacement.h"

#include "platform/DiskNames.h"
#include "platform/DiskSync.h"
#include "platform/FileIdentity.h"
#include "platform/FolderListingCache.h"
#include "platform/RegularFile.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/TextHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr size_t kMaxTemporaryBaseName = 200; // names may have 255 bytes; the mark adds 12
constexpr char kTemporaryMark[] = ".zm";
constexpr unsigned kTemporaryDigits = 8;
constexpr int kCreateAttempts = 100;
constexpr uint32_t kMaxSweptFolders = 4096;

uint32_t NextRandom()
{
    static uint32_t state = 0;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    if (state == 0) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        state = uint32_t(now.tv_nsec) ^ uint32_t(now.tv_sec) ^ (uint32_t(getpid()) << 16) ^ 0x9E3779B9u;
        if (state == 0)
            state = 1;
    }
    // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

bool IsUpperHexDigit(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'); }

bool IsTemporaryName(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t markLength = sizeof kTemporaryMark - 1;
    if (name[0] != '.' || length < 1 + markLength + kTemporaryDigits)
        return false;
    const char* mark = name + length - kTemporaryDigits - markLength;
    if (std::strncmp(mark, kTemporaryMark, markLength) != 0)
        return false;
    for (const char* p = mark + markLength; *p; ++p)
        if (!IsUpperHexDigit(*p))
            return false;
    return true;
}

const char* FolderText(const CStr& folder) { return folder.IsEmpty() ? "." : folder.GetText(); }

struct CSweptFolder
{
    uint64_t m_Device;
    uint64_t m_Inode;
    CStr m_Path;
};

// True the first time it is asked for a folder (and again once many were asked for).
// The path counts too: a folder removed and made anew may get the inode of the old.
bool FirstSweepOfFolder(const char* path, const struct stat& folder)
{
    static std::mutex mutex;
    static CGrowArray<CSweptFolder>* swept = new CGrowArray<CSweptFolder>;
    std::lock_guard<std::mutex> lock(mutex);
    for (const CSweptFolder& known : *swept)
        if (known.m_Device == uint64_t(folder.st_dev) && known.m_Inode == uint64_t(folder.st_ino) &&
            known.m_Path.Compare(path) == 0)
            return false;
    if (swept->GetCount() >= kMaxSweptFolders)
        swept->FreeStorage();
    swept->Add(CSweptFolder{uint64_t(folder.st_dev), uint64_t(folder.st_ino), CStr(path)});
    return true;
}

// Removes the temporary of that name in the folder when no writer holds it. It is held
// while it is removed, so its writer cannot take it up in between, and it must still
// be the file of that name.
bool RemoveIfUnheld(int folderFd, const char* name)
{
    const int fd = openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat held, named;
    const bool removed = fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && LockDescriptor(fd, false) &&
                         fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
                         named.st_ino == held.st_ino && unlinkat(folderFd, name, 0) == 0;
    close(fd);
    return removed;
}

// Removes the unheld temporaries of the folder open on the descriptor, known by that
// path to the listing cache.
void SweepFolder(int folderFd, const char* path)
{
    const int listed = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0)
            close(listed);
        return;
    }
    rewinddir(listing);
    bool removed = false;
    while (const dirent* entry = readdir(listing))
        if (IsTemporaryName(entry->d_name) && RemoveIfUnheld(folderFd, entry->d_name))
            removed = true;
    closedir(listing);
    if (removed)
        CFolderListingCache::GetInstance().Forget(path);
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

void AppendTemporaryNumber(CStr& name)
{
    const uint32_t value = NextRandom();
    for (int i = int(kTemporaryDigits) - 1; i >= 0; --i)
        name += g_HexDigits[(value >> (i * 4)) & 15];
}

bool CFileReplacement::Begin(const CStr& target, uint32_t mode)
{
    Abandon();
    m_FolderFd = open(FolderText(DiskFolderOf(target)), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return BeginInOwnFolder(target, mode);
}

bool CFileReplacement::BeginIn(int folderFd, const CStr& target, uint32_t mode)
{
    Abandon();
    m_FolderFd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    return BeginInOwnFolder(target, mode);
}

bool CFileReplacement::BeginInOwnFolder(const CStr& target, uint32_t mode)
{
    if (m_FolderFd < 0)
        return false;
    m_Target = target;
    m_Name = DiskNamePart(target);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        m_Temporary = ".";
        if (m_Name.GetLength() <= kMaxTemporaryBaseName)
            m_Temporary += m_Name;
        m_Temporary += kTemporaryMark;
        AppendTemporaryNumber(m_Temporary);
        // Private while it is written when it is to get bits of its own.
        const int fd = openat(m_FolderFd, m_Temporary.GetText(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              mode == kNewFileMode ? 0666 : 0600);
        if (fd < 0) {
            if (errno != EEXIST)
                break;
            continue;
        }
        // Waits only while another process's sweep looks at the new file; one that
        // removed it in that moment leaves it without a name, and a new one is made.
        // A file system without locks leaves it unheld: a sweep that removes it then
        // makes the rename fail, never the target.
        (void)LockDescriptor(fd, true);
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_nlink > 0) {
            if (mode != kNewFileMode)
                (void)fchmod(fd, mode_t(mode));
            m_Fd = fd;
            return true;
        }
        close(fd);
    }
    Close();
    return false;
}

bool CFileReplacement::Commit(bool contentSynced)
{
    if (m_Fd < 0)
        return false;
    // The content reaches the device before the name does, and the temporary stays held
    // until it has its new name or is gone.
    bool ok = (contentSynced || !m_Durable || SyncDescriptor(m_Fd)) &&
              renameat(m_FolderFd, m_Temporary.GetText(), m_FolderFd, m_Name.GetText()) == 0;
    if (!ok)
        unlinkat(m_FolderFd, m_Temporary.GetText(), 0);
    struct stat written = {};
    const bool known = ok && IsFileOpenWatched() && fstat(m_Fd, &written) == 0;
    if (close(m_Fd) != 0)
        ok = false;
    m_Fd = -1;
    if (ok && m_Durable)
        SyncFolderDescriptor(m_FolderFd);
    if (ok && known)
        NoteFileReplaced(m_Target.GetText(), written);
    Close();
    return ok;
}

void CFileReplacement::Abandon()
{
    if (m_Fd >= 0) {
        unlinkat(m_FolderFd, m_Temporary.GetText(), 0);
        close(m_Fd);
        m_Fd = -1;
    }
    Close();
}

void CFileReplacement::Close()
{
    if (m_FolderFd >= 0) {
        close(m_FolderFd);
        m_FolderFd = -1;
        ForgetListingOfFolderOf(m_Target);
    }
}

bool ReplaceFileContents(const char* path, const char* data, size_t size, uint32_t mode)
{
    CFileReplacement replacement;
    return replacement.Begin(CStr(path), mode) && WriteAll(replacement.GetDescriptor(), data, size) &&
           replacement.Commit();
}

void RemoveLeftoverTemporaries(const CStr& folder)
{
    const int folderFd = open(FolderText(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    SweepFolder(folderFd, FolderText(folder));
    close(folderFd);
}

void RemoveLeftoverTemporariesOnce(const CStr& folder)
{
    const char* path = FolderText(folder);
    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode) && FirstSweepOfFolder(path, st))
        RemoveLeftoverTemporaries(folder);
}

void RemoveLeftoverTemporariesOnceIn(int folderFd, const CStr& folder)
{
    const char* path = FolderText(folder);
    struct stat st;
    if (fstat(folderFd, &st) == 0 && S_ISDIR(st.st_mode) && FirstSweepOfFolder(path, st))
        SweepFolder(folderFd, path);
}
