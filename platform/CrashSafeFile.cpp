/*
 * Replaces a file so that its name leads to either the old contents or the complete new ones, and
 * reads regular files up to a size limit. New contents go to a locked temporary beside the target,
 * are synced, and are then renamed over it. The lock links writer and cleaner: a leftover is
 * removed only when its lock can be taken, and the system drops a writer's lock when its process
 * ends. CLockFile holds the same kind of lock on a file of its own for as long as the object
 * lives.
 */
#include "platform/CrashSafeFile.h"

#include "runtime/strings/TextHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr char kTemporarySuffix[] = ".tmp";
// mkostemps replaces these with letters and digits.
constexpr char kTemporaryPattern[] = ".XXXXXX";

// One write may take just part of the data, so the loop goes on from where it stopped. A result of
// 0 counts as failure, or the loop could spin forever.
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

// A signal can interrupt the wait, which is then started again. With LOCK_NB a lock held elsewhere
// gives false at once.
bool LockDescriptor(int fd, int operation)
{
    int result;
    do {
        result = flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// The folder part of a path ("." for a bare name) and the name after the last '/'.
void SplitAtLastSlash(std::string_view path, std::string* folder, std::string* name)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        folder->assign(1, '.');
        name->assign(path);
        return;
    }
    // For "/a" the folder stays "/" instead of becoming empty; "x/y/a" gives "x/y".
    folder->assign(path.substr(0, slash == 0 ? 1 : slash));
    name->assign(path.substr(slash + 1));
}

// Makes a rename inside the folder durable; a folder that cannot be synced only
// loses durability, not the rename.
void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

bool IsTemporaryName(const char* entry, const std::string& name)
{
    const size_t length = std::strlen(entry);
    // Less the dot and the terminating zero, this is 6. For the name "a.txt", "a.txt.Ab12Cd.tmp"
    // fits: 5 + 1 + 6 + 4 = 16 characters.
    const size_t randomPart = sizeof kTemporaryPattern - 2;
    if (length != name.size() + 1 + randomPart + sizeof kTemporarySuffix - 1)
        return false;
    if (std::memcmp(entry, name.data(), name.size()) != 0 || entry[name.size()] != '.')
        return false;
    const char* random = entry + name.size() + 1;
    for (size_t i = 0; i < randomPart; ++i) {
        const char c = random[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return std::strcmp(random + randomPart, kTemporarySuffix) == 0;
}

// Removes the temporary when no writer holds its lock and the name still names the
// file that was locked.
void RemoveIfUnheld(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held = {};
    struct stat named = {};
    // The name is checked after the lock is taken: between open and lock a writer may have renamed
    // this file away, and the name could by then belong to another file.
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && LockDescriptor(fd, LOCK_EX | LOCK_NB) &&
        lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        unlink(path.c_str());
    close(fd);
}

} // namespace

bool SameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldLower(static_cast<unsigned char>(a[i])) != FoldLower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

int OpenRegularFile(const char* path, int flags, uint32_t createMode, bool* missing)
{
    if (missing)
        *missing = false;
    // O_NONBLOCK keeps the open of a FIFO from waiting for its other end; the type can be checked
    // only once the file is open.
    const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode_t(createMode));
    if (fd < 0) {
        if (missing)
            *missing = errno == ENOENT;
        return -1;
    }
    struct stat status = {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    // Callers get a descriptor in blocking mode; the flag was needed just for the open.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadOpenFile(int fd, uint32_t maxBytes, std::string* contents)
{
    struct stat status = {};
    if (fstat(fd, &status) != 0 || status.st_size > off_t(maxBytes) || lseek(fd, 0, SEEK_SET) != 0)
        return false;
    // The size is only a hint: a file that grows while it is read is read to its end,
    // up to the limit.
    contents->resize(size_t(status.st_size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == contents->size()) {
            if (got > maxBytes)
                return false;
            // Doubles, but stops one byte past the limit so that an oversized file shows itself:
            // with a limit of 100 and 60 bytes read, the buffer becomes 101, and filling it means
            // failure.
            contents->resize(got * 2 > size_t(maxBytes) + 1 ? size_t(maxBytes) + 1 : got * 2);
        }
        const ssize_t n = read(fd, contents->data() + got, contents->size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += size_t(n);
    }
    contents->resize(got);
    return got <= maxBytes;
}

EFileRead ReadRegularFile(const char* path, uint32_t maxBytes, std::string* contents)
{
    bool missing = false;
    const int fd = OpenRegularFile(path, O_RDONLY, 0, &missing);
    if (fd < 0)
        return missing ? EFileRead::Missing : EFileRead::Failed;
    const bool read = ReadOpenFile(fd, maxBytes, contents);
    close(fd);
    return read ? EFileRead::Read : EFileRead::Failed;
}

bool ReplaceFileContents(const char* path, const char* data, size_t size, uint32_t mode)
{
    std::string temporary(path);
    temporary += kTemporaryPattern;
    temporary += kTemporarySuffix;
    // The temporary shares the target's folder because rename cannot cross file systems. The
    // length passed tells mkostemps to leave the suffix alone and fill in the letters before it.
    const int fd = mkostemps(temporary.data(), int(sizeof kTemporarySuffix - 1), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The lock tells a cleaner that this temporary has a live writer; it is held
    // until the name is gone.
    const bool written = LockDescriptor(fd, LOCK_EX | LOCK_NB) && WriteAll(fd, data, size) &&
                         fchmod(fd, mode_t(mode)) == 0 && fsync(fd) == 0;
    // The data is synced before the rename; otherwise a power loss could leave the name on a file
    // whose bytes never reached the disk. On failure the target is untouched, and the temporary is
    // removed while still locked.
    if (!written || std::rename(temporary.c_str(), path) != 0) {
        unlink(temporary.c_str());
        close(fd);
        return false;
    }
    close(fd);
    std::string folder, name;
    SplitAtLastSlash(path, &folder, &name);
    SyncFolder(folder);
    return true;
}

void RemoveStaleTemporaries(const char* path)
{
    std::string folder, name;
    SplitAtLastSlash(path, &folder, &name);
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return;
    std::string candidate;
    while (const dirent* entry = readdir(listing)) {
        if (!IsTemporaryName(entry->d_name, name))
            continue;
        candidate.assign(folder);
        candidate += '/';
        candidate += entry->d_name;
        RemoveIfUnheld(candidate);
    }
    closedir(listing);
}

CLockFile::CLockFile(const char* path)
{
    m_Fd = OpenRegularFile(path, O_RDWR | O_CREAT, 0600);
    // Waits without a time limit until the current holder lets go. If locking fails, the
    // descriptor is -1 and the object holds nothing.
    if (m_Fd >= 0 && !LockDescriptor(m_Fd, LOCK_EX)) {
        close(m_Fd);
        m_Fd = -1;
    }
}

CLockFile::~CLockFile()
{
    // Closing gives up the lock. The file itself stays: if it were deleted, one process could lock
    // the old file while another locks a new one of the same name.
    if (m_Fd >= 0)
        close(m_Fd);
}
