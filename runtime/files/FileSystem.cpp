#include "runtime/files/FileSystem.h"

#include "runtime/files/FileBuf.h"
#include "runtime/os/FileServices.h"
#include "runtime/strings/Str.h"

#include "platform/DiskFiles.h"

namespace {

struct CFileSystemState
{
    CStr m_DataRoot;
    CStr m_LibraryPath;
    CStr m_LibraryFolder; // ends in '/' when set
    bool m_ArchivesMounted = false;
    bool m_Initialised = false;
};

CFileSystemState& State()
{
    static CFileSystemState state;
    return state;
}

CStr Join(const CStr& folder, const char* name)
{
    CStr path(folder);
    const unsigned n = path.GetLength();
    if (n > 0 && path.GetByteAt(n - 1) != '/' && path.GetByteAt(n - 1) != '\\')
        path += '/';
    path += name;
    return path;
}

} // namespace

void CFileSystem::SetLibraryPath(const char* libraryFile)
{
    CFileSystemState& state = State();
    state.m_LibraryPath = libraryFile ? libraryFile : "";
    state.m_LibraryFolder.Empty();
    int last = -1;
    for (unsigned i = 0; i < state.m_LibraryPath.GetLength(); ++i)
        if (state.m_LibraryPath.GetByteAt(i) == '/' || state.m_LibraryPath.GetByteAt(i) == '\\')
            last = int(i);
    if (last >= 0)
        state.m_LibraryFolder = state.m_LibraryPath.Mid(0, unsigned(last) + 1);
}

const CStr& CFileSystem::GetLibraryPath() { return State().m_LibraryPath; }

CStr CFileSystem::GetLibraryPathOf(const char* name)
{
    const CFileSystemState& state = State();
    return state.m_LibraryFolder.IsEmpty() ? CStr(name) : Join(state.m_LibraryFolder, name);
}

const CStr& CFileSystem::GetDataRoot() { return State().m_DataRoot; }

void CFileSystem::SetDataRoot(const char* root) { State().m_DataRoot = root ? root : ""; }

bool CFileSystem::AreArchivesMounted() { return State().m_ArchivesMounted; }

void CFileSystem::SetArchivesMounted(bool mounted) { State().m_ArchivesMounted = mounted; }

CStr CFileSystem::GetDiskPath(const char* name, uint32_t flags)
{
    if (!name)
        return CStr();
    return (flags & FILE_ABSOLUTE) ? CStr(name) : Join(State().m_DataRoot, name);
}

bool CFileSystem::RemoveFile(const char* name, uint32_t flags)
{
    if (!name || !*name)
        return false;
    return PlatformRemoveFile(GetDiskPath(name, flags).GetText());
}

bool CFileSystem::FileExists(const char* name, uint32_t flags)
{
    CFileBuf file;
    return file.Open(name, (flags & FILE_ABSOLUTE) | FILE_READ | FILE_ABSOLUTE_NAME);
}

bool CFileSystem::CanWrite(const char* name, uint32_t flags)
{
    if (!name || !*name)
        return false;
    return CanWriteFile(GetDiskPath(name, flags).GetText());
}

uint64_t CFileSystem::GetFileTime(const char* name, uint32_t flags, int which)
{
    if (!name || !*name)
        return 0;
    return ReadFileTime(GetDiskPath(name, flags).GetText(), which);
}

bool CFileSystem::SetFileTime(const char* name, uint64_t time, uint32_t flags, uint32_t mask)
{
    if (!name || !*name)
        return false;
    return WriteFileTime(GetDiskPath(name, flags).GetText(), uint32_t(time), uint32_t(time >> 32), mask);
}

bool CFileSystem::CopyFile(const char* source, uint32_t sourceFlags, const char* target, uint32_t targetFlags,
                           FileProgressFunction progress)
{
    CFileBuf from;
    if (!from.Open(source, sourceFlags | FILE_READ))
        return false;
    return from.CopyToFile(target, targetFlags, progress);
}

void CFileSystem::Reset()
{
    CFileSystemState& state = State();
    state.m_DataRoot.Empty();
    state.m_ArchivesMounted = false;
    state.m_Initialised = false;
}
