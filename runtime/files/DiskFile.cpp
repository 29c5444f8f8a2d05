/*
 * Turns a name and open flags into a path and an open mode, then passes reads, writes and seeks to
 * a platform handle. Until Open succeeds, reads and writes give 0, seeks give false and Tell gives
 * -1. Close and Discard both give the handle up, and Open closes an earlier file first, so one
 * object can serve several files in turn.
 */
#include "runtime/files/DiskFile.h"

#include "platform/DiskSync.h"
#include "platform/DiskFileHandle.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/os/FileServices.h"
#include "runtime/strings/Str.h"

#include <cstdint>

namespace {

// Linux paths may be far longer than the 259 characters of the system this engine was
// written for; this is the longest path the kernel takes.
constexpr unsigned kMaxDiskPath = 4095;

CStr JoinToRoot(const CStr& root, const char* name)
{
    CStr path(root);
    const unsigned n = path.GetLength();
    if (n > 0 && path.GetByteAt(n - 1) != '/' && path.GetByteAt(n - 1) != '\\')
        path += '/';
    path += name;
    return path;
}

// "a/b/c.txt" gives "a/b". A path without a separator gives empty text, which Open takes as no
// folder to create.
CStr FolderPart(const CStr& path)
{
    int last = -1;
    for (unsigned i = 0; i < path.GetLength(); ++i)
        if (path.GetByteAt(i) == '/' || path.GetByteAt(i) == '\\')
            last = int(i);
    return last < 0 ? CStr() : path.Mid(0, unsigned(last));
}

} // namespace

CDiskFile::~CDiskFile() { Close(); }

bool CDiskFile::Open(const char* name, uint32_t flags)
{
    Close();
    if (!name || !*name)
        return false;
    const bool absolute = (flags & FILE_ABSOLUTE) != 0;
    const CStr path = absolute ? CStr(name) : JoinToRoot(CFileSystem::GetDataRoot(), name);
    if (path.GetLength() > kMaxDiskPath)
        return false;
    const bool write = (flags & FILE_WRITE) != 0;
    // Cleared before the open, because a file still marked read-only could refuse to be opened for
    // writing.
    if ((flags & FILE_CLEAR_READ_ONLY) && write && IsReadOnly(path.GetText()))
        SetReadOnly(path.GetText(), false);
    if ((flags & FILE_CREATE) && write) {
        m_pFile = PlatformOpenFile(path.GetText(), EDiskOpenMode::CreateWrite);
        // Folders are made after a first attempt has failed, so the usual open costs nothing
        // extra. A file that exists but would not open has its folder already, so no second
        // attempt is made.
        if (!m_pFile && !FileExists(path.GetText()) && (flags & FILE_CREATE_FOLDERS)) {
            const CStr folder = FolderPart(path);
            if (folder.IsNotEmpty())
                CreateFolderPath(folder.GetText());
            m_pFile = PlatformOpenFile(path.GetText(), EDiskOpenMode::CreateWrite);
        }
        if (m_pFile && (flags & FILE_DERIVED))
            PlatformSkipSyncOnClose(m_pFile);
    } else {
        // A relative name that is not below the data root is tried in the library's
        // folder (the current folder, unless the file system was given one).
        const EDiskOpenMode mode = write ? EDiskOpenMode::ReadWrite : EDiskOpenMode::Read;
        if (!absolute)
            m_pFile = PlatformOpenFile(path.GetText(), mode);
        if (!m_pFile)
            m_pFile = PlatformOpenFile(absolute ? name : CFileSystem::GetLibraryPathOf(name).GetText(), mode);
    }
    m_OwnsFile = m_pFile != nullptr;
    return m_pFile != nullptr;
}

int32_t CDiskFile::Write(const void* data, int32_t count)
{
    return m_pFile && data && count > 0 ? PlatformWriteFile(m_pFile, data, count) : 0;
}

int32_t CDiskFile::Read(void* buffer, int32_t count)
{
    return m_pFile && buffer && count > 0 ? PlatformReadFile(m_pFile, buffer, count) : 0;
}

bool CDiskFile::SeekRelative(int32_t delta) { return m_pFile && PlatformSeekFile(m_pFile, delta, 1); }

bool CDiskFile::Seek(int32_t position) { return m_pFile && PlatformSeekFile(m_pFile, position, 0); }

int32_t CDiskFile::Tell()
{
    if (!m_pFile)
        return -1;
    const int64_t position = PlatformTellFile(m_pFile);
    // The platform counts in 64 bits and the stream interface in 32, so a position past 2 GB is
    // reported as INT32_MAX instead of wrapping to a negative number. GetSize does the same.
    return position > INT32_MAX ? INT32_MAX : int32_t(position);
}

int32_t CDiskFile::GetSize()
{
    if (!m_pFile)
        return 0;
    const int64_t size = PlatformGetFileSize(m_pFile);
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

void CDiskFile::SetSize(int32_t size)
{
    if (m_pFile && size >= 0)
        PlatformSetFileSize(m_pFile, size);
}

// Having no file counts as success, since nothing is waiting to be written. Sync and Close follow
// the same rule.
bool CDiskFile::Flush() { return !m_pFile || PlatformFlushFile(m_pFile); }

bool CDiskFile::Sync() { return !m_pFile || PlatformSyncFile(m_pFile); }

void CDiskFile::Discard()
{
    if (m_pFile && m_OwnsFile)
        PlatformDiscardFile(m_pFile);
    m_pFile = nullptr;
    m_OwnsFile = false;
}

bool CDiskFile::Close()
{
    bool ok = true;
    if (m_pFile && m_OwnsFile)
        ok = PlatformCloseFile(m_pFile);
    // The handle is forgotten even when closing it failed, so a second Close does not touch it
    // again and returns true.
    m_pFile = nullptr;
    m_OwnsFile = false;
    return ok;
}
