#include "platform/DiskFileHandle.h"

#include "platform/DiskNames.h"
#include "platform/DiskSync.h"
#include "platform/FileReplacement.h"
#include "platform/GuardedFolders.h"
#include "platform/RegularFile.h"
#include "runtime/strings/SmallBlockPool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// A file descriptor with one buffer that caches what was read or holds what is yet
// to be written, so that small reads and writes and seeks cost no system call.
class CDiskHandle : public CEngineAllocated
{
public:
    static constexpr int32_t kBufferSize = 16384;

    ~CDiskHandle() { std::free(m_pBuffer); }

    bool Flush();
    bool EnsureBuffer();

    int m_Fd = -1; // CreateWrite: the descriptor of m_Replacement, which closes it
    EDiskOpenMode m_Mode = EDiskOpenMode::Read;
    CFileReplacement m_Replacement; // CreateWrite: takes the target's place on close
    bool m_Failed = false;
    bool m_Unsynced = false; // bytes or a size were written since the last sync
    int64_t m_Position = 0;
    uint8_t* m_pBuffer = nullptr;
    int64_t m_BufferStart = 0;  // file offset of the buffer's first byte
    int32_t m_BufferLength = 0; // bytes valid in the buffer
    bool m_Dirty = false;       // the buffer holds bytes not yet written
    int64_t m_Size = 0;         // the file's size as this handle left it
    void Wrote(int64_t end)
    {
        m_Size = end > m_Size ? end : m_Size;
        m_Unsynced = true;
    }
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

namespace {

// The permission bits an existing target keeps, from its status; false when it may
// not be replaced (not a regular file, or read-only).
bool KeptPermissions(const struct stat& st, uint32_t& permissions)
{
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0)
        return false;
    permissions = st.st_mode & 07777;
    return true;
}

// Starts writing beside the target (a resolved path) to take its place on close.
// Below a guarded folder nothing on the way, the target included, may be a link.
// Elsewhere a link is replaced by writing to what it points at, and the folder it
// points into is not swept: it may be anybody's.
bool BeginReplacement(const CStr& target, CFileReplacement& replacement)
{
    uint32_t permissions = CFileReplacement::kNewFileMode;
    struct stat st;
    CGuardedParent guarded;
    switch (guarded.Open(target)) {
    case EGuardedWalk::Refused:
        return false;
    case EGuardedWalk::Opened:
        if (guarded.IsLinkInPlace())
            return false;
        if (fstatat(guarded.GetDescriptor(), guarded.GetName(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !KeptPermissions(st, permissions)) {
            if (!S_ISREG(st.st_mode))
                ReportGuardedNotAFile(guarded.GetPath());
            return false;
        }
        RemoveLeftoverTemporariesOnceIn(guarded.GetDescriptor(), DiskFolderOf(guarded.GetPath()));
        return replacement.BeginIn(guarded.GetDescriptor(), target, permissions);
    case EGuardedWalk::Unguarded:
        break;
    }
    CStr written(target);
    bool throughLink = false;
    if (lstat(target.GetText(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (char* real = realpath(target.GetText(), nullptr)) {
                written = real;
                std::free(real);
                throughLink = true;
            }
        }
        if (stat(written.GetText(), &st) == 0 && !KeptPermissions(st, permissions))
            return false;
    }
    if (!throughLink)
        RemoveLeftoverTemporariesOnce(DiskFolderOf(written));
    return replacement.Begin(written, permissions);
}

// Opens a file that exists. One opened for writing below a guarded folder is the
// file itself, never what a link points at; reading may go through links.
int OpenExistingFile(const CStr& path, int flags, struct stat& st)
{
    if (flags != O_RDONLY) {
        CGuardedParent guarded;
        switch (guarded.Open(path)) {
        case EGuardedWalk::Refused:
            return -1;
        case EGuardedWalk::Opened: {
            if (guarded.IsLinkInPlace()) {
                errno = ELOOP;
                return -1;
            }
            const int fd = OpenRegularFileAt(guarded.GetDescriptor(), guarded.GetName(), flags | O_NOFOLLOW, 0, &st);
            if (fd < 0 && errno == EINVAL) {
                ReportGuardedNotAFile(guarded.GetPath());
                errno = EINVAL;
            }
            return NoteRegularFileOpen(path.GetText(), fd, st);
        }
        case EGuardedWalk::Unguarded:
            break;
        }
    }
    return OpenRegularFile(path.GetText(), flags, 0, &st);
}

} // namespace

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
        // The name as given first; only a miss resolves it component by component. A
        // FIFO in place of a file would otherwise wait for a writer for ever, and a
        // device might wait for its line.
        const int openFlags = mode == EDiskOpenMode::Read ? O_RDONLY : O_RDWR;
        fd = OpenExistingFile(normalized, openFlags, st);
        if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            CStr resolved;
            if (ResolveMissingDiskPath(normalized, resolved))
                fd = OpenExistingFile(resolved, openFlags, st);
        }
        // A read-only file is not opened for writing.
        if (fd >= 0 && mode == EDiskOpenMode::ReadWrite && (st.st_mode & S_IWUSR) == 0) {
            close(fd);
            fd = -1;
        }
    } else {
        CStr target;
        ResolveDiskPath(normalized, target);
        if (!BeginReplacement(target, handle->m_Replacement)) {
            delete handle;
            return nullptr;
        }
        fd = handle->m_Replacement.GetDescriptor();
        handle->m_Unsynced = true;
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
    file->m_Unsynced = true;
    if (ftruncate(file->m_Fd, off_t(size)) != 0)
        return false;
    file->m_Size = size;
    return true;
}

bool PlatformFlushFile(CDiskHandle* file) { return file && file->Flush(); }

void PlatformSkipSyncOnClose(CDiskHandle* file)
{
    if (file && file->m_Mode == EDiskOpenMode::CreateWrite)
        file->m_Replacement.SetDurable(false);
}

bool PlatformCloseFile(CDiskHandle* file)
{
    if (!file)
        return false;
    bool ok = file->Flush();
    if (file->m_Mode == EDiskOpenMode::CreateWrite) {
        if (ok)
            ok = file->m_Replacement.Commit(!file->m_Unsynced);
        else
            file->m_Replacement.Abandon();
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

namespace {

// Creates a new file of a unique name "<folder>/<prefix><number><suffix>" with
// O_EXCL, which also refuses a link in its place; the descriptor, or -1.
int CreateUniqueFile(const char* folder, const char* prefix, const char* suffix, CStr& path)
{
    if (!folder || !*folder)
        return -1;
    CStr safePrefix;
    for (const char* p = prefix ? prefix : ""; *p && safePrefix.GetLength() < 32; ++p) {
        const uint8_t ch = uint8_t(*p);
        safePrefix += (ch < 0x20 || ch == 0x7F || ch == '/' || ch == '\\' || ch == ':') ? '_' : char(ch);
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        CStr name(folder);
        name.AppendPath(safePrefix.GetText());
        AppendTemporaryNumber(name);
        name += suffix;
        const int fd = open(name.GetText(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            path = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

bool PlatformCreateTempFile(const char* folder, const char* prefix, CStr& path)
{
    const int fd = CreateUniqueFile(folder, prefix, ".tmp", path);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool PlatformWriteNewTempFile(const char* folder, const char* prefix, const char* suffix, const void* data,
                              size_t size, CStr& path)
{
    CStr name;
    const int fd = CreateUniqueFile(folder, prefix, suffix ? suffix : "", name);
    if (fd < 0)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    const bool closed = close(fd) == 0;
    if (done != size || !closed) {
        unlink(name.GetText());
        return false;
    }
    path = name;
    return true;
}

// Syncing a handle needs its descriptor, so it lives with the handles (see DiskSync.h).
bool PlatformSyncFile(CDiskHandle* file)
{
    if (!file || !file->Flush())
        return false;
    if (!SyncDescriptor(file->m_Fd))
        return false;
    file->m_Unsynced = false;
    return true;
}
