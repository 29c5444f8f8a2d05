#include "platform/DiskFileHandle.h"

#include "platform/DiskSync.h"
#include "platform/FolderListingCache.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/TextHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// A replacing write goes to a temporary beside its target: "." + the target's name
// (left out when it is too long) + ".zm" + 8 hexadecimal digits. Its writer holds an
// exclusive flock on it until it is renamed or removed, so a temporary that nobody
// holds is a leftover of a writer that died; those are removed the first time this
// process writes to their folder.
constexpr size_t kMaxTempBaseName = 200; // names may have 255 bytes; the mark adds 12
constexpr char kTempMark[] = ".zm";
constexpr unsigned kTempDigits = 8;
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

void AppendHex(CStr& out, uint32_t value, int digits)
{
    for (int i = digits - 1; i >= 0; --i)
        out += g_HexDigits[(value >> (i * 4)) & 15];
}

bool IsUpperHexDigit(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'); }

bool IsTemporaryName(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t markLength = sizeof kTempMark - 1;
    if (name[0] != '.' || length < 1 + markLength + kTempDigits)
        return false;
    const char* mark = name + length - kTempDigits - markLength;
    if (std::strncmp(mark, kTempMark, markLength) != 0)
        return false;
    for (const char* p = mark + markLength; *p; ++p)
        if (!IsUpperHexDigit(*p))
            return false;
    return true;
}

struct CSweptFolder
{
    uint64_t m_Device;
    uint64_t m_Inode;
    CStr m_Path;
};

// True the first time it is asked for a folder (and again once many were asked for).
// The path counts too: a folder removed and made anew may get the inode of the old.
bool FirstWriteToFolder(const char* path, const struct stat& folder)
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

// Removes the temporaries in the folder that no writer holds, once per process.
void SweepLeftoverTemporaries(const CStr& folder)
{
    const char* path = folder.IsEmpty() ? "." : folder.GetText();
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode) || !FirstWriteToFolder(path, st))
        return;
    DIR* dir = opendir(path);
    if (!dir)
        return;
    const int dirFd = dirfd(dir);
    bool removed = false;
    while (const dirent* entry = readdir(dir)) {
        if (!IsTemporaryName(entry->d_name))
            continue;
        const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held while it is removed, so its writer cannot take it up in between; and it
        // must still be the file of that name.
        struct stat held, named;
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino && unlinkat(dirFd, entry->d_name, 0) == 0)
            removed = true;
        close(fd);
    }
    closedir(dir);
    if (removed)
        CFolderListingCache::GetInstance().Forget(path);
}

// Creates and holds a new temporary for the target; -1 when none can be made.
int CreateTemporary(const CStr& target, CStr& temp)
{
    const CStr folder = DiskFolderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder;
        temp.AppendPath(".");
        if (std::strlen(DiskNamePart(target)) <= kMaxTempBaseName)
            temp += DiskNamePart(target);
        temp += kTempMark;
        AppendHex(temp, NextRandom(), int(kTempDigits));
        const int fd = open(temp.GetText(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST)
                return -1;
            continue;
        }
        // Waits only while another process's sweep looks at the new file; one that
        // removed it in that moment leaves it without a name, and a new one is made.
        (void)flock(fd, LOCK_EX);
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        close(fd);
    }
    return -1;
}

// Makes a rename in the folder last through a power loss.
void SyncFolder(const CStr& folder)
{
    const int fd = open(folder.IsEmpty() ? "." : folder.GetText(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)fsync(fd);
    close(fd);
}

} // namespace

// A file descriptor with one buffer that caches what was read or holds what is yet
// to be written, so that small reads and writes and seeks cost no system call.
class CDiskHandle : public CEngineAllocated
{
public:
    static constexpr int32_t kBufferSize = 16384;

    ~CDiskHandle() { std::free(m_pBuffer); }

    bool Flush();
    bool EnsureBuffer();

    int m_Fd = -1;
    EDiskOpenMode m_Mode = EDiskOpenMode::Read;
    CStr m_Target; // CreateWrite: the path the file takes on close
    CStr m_Temp;
    bool m_Failed = false;
    int64_t m_Position = 0;
    uint8_t* m_pBuffer = nullptr;
    int64_t m_BufferStart = 0;  // file offset of the buffer's first byte
    int32_t m_BufferLength = 0; // bytes valid in the buffer
    bool m_Dirty = false;       // the buffer holds bytes not yet written
    int64_t m_Size = 0;         // the file's size as this handle left it
    void Wrote(int64_t end) { m_Size = end > m_Size ? end : m_Size; }
};

bool CDiskHandle::EnsureBuffer()
{
    if (!m_pBuffer)
        m_pBuffer = static_cast<uint8_t*>(std::malloc(kBufferSize));
    return m_pBuffer != nullptr;
}

bool CDiskHandle::Flush()
{
    if (!m_Dirty)
        return !m_Failed;
    m_Dirty = false;
    int32_t done = 0;
    while (done < m_BufferLength) {
        const ssize_t n = pwrite(m_Fd, m_pBuffer + done, size_t(m_BufferLength - done), off_t(m_BufferStart + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_Failed = true;
            m_BufferLength = 0;
            return false;
        }
        done += int32_t(n);
    }
    Wrote(m_BufferStart + m_BufferLength);
    return !m_Failed;
}

CDiskHandle* PlatformOpenFile(const char* path, EDiskOpenMode mode)
{
    const CStr normalized = NormalizedDiskPath(path);
    if (normalized.IsEmpty())
        return nullptr;
    CDiskHandle* handle = new CDiskHandle;
    if (!handle)
        return nullptr;
    handle->m_Mode = mode;
    struct stat st;
    int fd = -1;
    if (mode != EDiskOpenMode::CreateWrite) {
        // The name as given first; only a miss resolves it component by component.
        // Opening without waiting: a FIFO in place of a file would otherwise wait for
        // a writer for ever, and a device might wait for its line.
        const int openFlags = (mode == EDiskOpenMode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        fd = open(normalized.GetText(), openFlags);
        if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            CStr resolved;
            if (ResolveMissingDiskPath(normalized, resolved))
                fd = open(resolved.GetText(), openFlags);
        }
        // Only a regular file is a file, and a read-only one is not opened for writing.
        if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
                        (mode == EDiskOpenMode::ReadWrite && (st.st_mode & S_IWUSR) == 0) ||
                        fcntl(fd, F_SETFL, openFlags & ~O_NONBLOCK) != 0)) {
            close(fd);
            fd = -1;
        }
    } else {
        // Write beside the target and take its place on close. A link is replaced by
        // writing to what it points at.
        CStr target;
        ResolveDiskPath(normalized, target);
        mode_t keepMode = 0;
        bool hadTarget = false;
        if (lstat(target.GetText(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                if (char* real = realpath(target.GetText(), nullptr)) {
                    target = real;
                    std::free(real);
                }
            }
            if (stat(target.GetText(), &st) == 0) {
                if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
                    delete handle;
                    return nullptr;
                }
                keepMode = st.st_mode & 07777;
                hadTarget = true;
            }
        }
        SweepLeftoverTemporaries(DiskFolderOf(target));
        fd = CreateTemporary(target, handle->m_Temp);
        if (fd >= 0 && hadTarget)
            (void)fchmod(fd, keepMode);
        handle->m_Target = target;
    }
    if (fd < 0) {
        delete handle;
        return nullptr;
    }
    handle->m_Fd = fd;
    // A file being created starts empty; one opened was just looked at.
    handle->m_Size = mode == EDiskOpenMode::CreateWrite ? 0 : int64_t(st.st_size);
    return handle;
}

int32_t PlatformReadFile(CDiskHandle* file, void* buffer, int32_t count)
{
    if (!file || !buffer || count <= 0 || file->m_Mode == EDiskOpenMode::CreateWrite)
        return 0;
    if (file->m_Dirty && !file->Flush())
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const int64_t offset = file->m_Position - file->m_BufferStart;
        if (file->m_pBuffer && offset >= 0 && offset < file->m_BufferLength) {
            int32_t n = file->m_BufferLength - int32_t(offset);
            if (n > count - done)
                n = count - done;
            std::memcpy(out + done, file->m_pBuffer + offset, size_t(n));
            done += n;
            file->m_Position += n;
            continue;
        }
        const int32_t want = count - done;
        // Large reads, and reads up to the end (nothing after them to keep), go
        // straight to the caller.
        if (want >= CDiskHandle::kBufferSize || file->m_Position + want >= file->m_Size || !file->EnsureBuffer()) {
            const ssize_t n = pread(file->m_Fd, out + done, size_t(want), off_t(file->m_Position));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += int32_t(n);
            file->m_Position += n;
            if (n < want)
                break;
            continue;
        }
        const ssize_t n = pread(file->m_Fd, file->m_pBuffer, CDiskHandle::kBufferSize, off_t(file->m_Position));
        if (n < 0 && errno == EINTR)
            continue;
        file->m_BufferStart = file->m_Position;
        file->m_BufferLength = n > 0 ? int32_t(n) : 0;
        if (n <= 0)
            break;
    }
    return done;
}

int32_t PlatformWriteFile(CDiskHandle* file, const void* data, int32_t count)
{
    if (!file || !data || count <= 0 || file->m_Mode == EDiskOpenMode::Read)
        return 0;
    // Bytes join the buffer while they continue it; anything else writes it out first.
    if (file->m_Dirty && file->m_Position != file->m_BufferStart + file->m_BufferLength && !file->Flush())
        return 0;
    if (!file->m_Dirty) {
        file->m_BufferStart = file->m_Position;
        file->m_BufferLength = 0;
    }
    const auto* in = static_cast<const uint8_t*>(data);
    int32_t done = 0;
    while (done < count) {
        if (!file->EnsureBuffer() || count - done >= CDiskHandle::kBufferSize) {
            if (!file->Flush())
                return done;
            const ssize_t n = pwrite(file->m_Fd, in + done, size_t(count - done), off_t(file->m_Position));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                file->m_Failed = true;
                return done;
            }
            done += int32_t(n);
            file->m_Position += n;
            file->Wrote(file->m_Position);
            file->m_BufferStart = file->m_Position;
            file->m_BufferLength = 0;
            continue;
        }
        int32_t n = CDiskHandle::kBufferSize - file->m_BufferLength;
        if (n > count - done)
            n = count - done;
        std::memcpy(file->m_pBuffer + file->m_BufferLength, in + done, size_t(n));
        file->m_BufferLength += n;
        file->m_Dirty = true;
        done += n;
        file->m_Position += n;
        if (file->m_BufferLength == CDiskHandle::kBufferSize && !file->Flush())
            return done;
        if (!file->m_Dirty) {
            file->m_BufferStart = file->m_Position;
            file->m_BufferLength = 0;
        }
    }
    return done;
}

bool PlatformSeekFile(CDiskHandle* file, int64_t offset, int origin)
{
    if (!file)
        return false;
    int64_t base = 0;
    if (origin == 1)
        base = file->m_Position;
    else if (origin == 2)
        base = PlatformGetFileSize(file);
    const int64_t position = base + offset;
    if (position < 0)
        return false;
    file->m_Position = position;
    return true;
}

int64_t PlatformTellFile(CDiskHandle* file) { return file ? file->m_Position : -1; }

int64_t PlatformGetFileSize(CDiskHandle* file)
{
    if (!file)
        return 0;
    int64_t size = file->m_Size;
    if (file->m_Dirty && file->m_BufferStart + file->m_BufferLength > size)
        size = file->m_BufferStart + file->m_BufferLength;
    return size;
}

bool PlatformSetFileSize(CDiskHandle* file, int64_t size)
{
    if (!file || size < 0 || file->m_Mode == EDiskOpenMode::Read || !file->Flush())
        return false;
    // What was read beyond the new end is gone.
    file->m_BufferLength = 0;
    if (ftruncate(file->m_Fd, off_t(size)) != 0)
        return false;
    file->m_Size = size;
    return true;
}

bool PlatformFlushFile(CDiskHandle* file) { return file && file->Flush(); }

bool PlatformCloseFile(CDiskHandle* file)
{
    if (!file)
        return false;
    bool ok = file->Flush();
    if (file->m_Mode == EDiskOpenMode::CreateWrite) {
        // The content reaches the disk before the name does, and the temporary stays
        // held until it has its new name or is gone.
        ok = ok && fdatasync(file->m_Fd) == 0 && rename(file->m_Temp.GetText(), file->m_Target.GetText()) == 0;
        if (!ok)
            unlink(file->m_Temp.GetText());
        if (close(file->m_Fd) != 0)
            ok = false;
        if (ok)
            SyncFolder(DiskFolderOf(file->m_Target));
        ForgetListingOfFolderOf(file->m_Target);
    } else if (close(file->m_Fd) != 0) {
        ok = false;
    }
    delete file;
    return ok;
}

void PlatformDiscardFile(CDiskHandle* file)
{
    if (!file)
        return;
    file->m_Dirty = false;
    file->m_Failed = true;
    PlatformCloseFile(file);
}

bool PlatformCreateTempFile(const char* folder, const char* prefix, CStr& path)
{
    if (!folder || !*folder)
        return false;
    CStr safePrefix;
    for (const char* p = prefix ? prefix : ""; *p && safePrefix.GetLength() < 32; ++p) {
        const uint8_t ch = uint8_t(*p);
        safePrefix += (ch < 0x20 || ch == 0x7F || ch == '/' || ch == '\\' || ch == ':') ? '_' : char(ch);
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        CStr name(folder);
        name.AppendPath(safePrefix.GetText());
        AppendHex(name, NextRandom(), 8);
        name += ".tmp";
        const int fd = open(name.GetText(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            path = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Syncing a handle needs its descriptor, so it lives with the handles (see DiskSync.h).
bool PlatformSyncFile(CDiskHandle* file)
{
    if (!file || !file->Flush())
        return false;
    PlatformCountSync();
    while (fdatasync(file->m_Fd) != 0)
        if (errno != EINTR)
            return false;
    return true;
}
