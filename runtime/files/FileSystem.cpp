/*
 * Resolves names against one data root and combines the disk with the mounted archives. Init first
 * mounts the start-up archives with the data root standing for the library's folder, then moves
 * the root to its final place and mounts the zip files found there. Later calls turn names into
 * disk paths through GetDiskPath or pass them to the mount table. All of them share one state
 * object, so SetLibraryPath has to come before Init for the library's folder to count.
 */
#include "runtime/files/FileSystem.h"

#include "platform/DiskFileInfo.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/DiskWalk.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileList.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/ProgressReporter.h"
#include "runtime/files/ScanSink.h"
#include "runtime/os/FatalError.h"
#include "runtime/os/FileServices.h"
#include "runtime/strings/Str.h"
#include "runtime/strings/TextHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

struct CFileSystemState
{
    CStr m_DataRoot;
    CStr m_LibraryPath;
    CStr m_LibraryFolder; // ends in '/' when set
    // Gates the archive part of ListFiles and CanWrite; GetFileTime and ArchiveFileExists ask the
    // mount table regardless.
    bool m_ArchivesMounted = false;
    bool m_Initialised = false;
    CProgressReporter* m_pReporter = nullptr;
};

// Update archives beside the library: their names, "./" included, fit slots of 80.
constexpr int32_t kZldSlot = 80;
// One less than the slot, which leaves a byte for the terminator.
constexpr int32_t kZldLongestName = 79;

CFileSystemState& State()
{
    static CFileSystemState state;
    return state;
}

bool EndsInSeparator(const CStr& path)
{
    const unsigned n = path.GetLength();
    return n > 0 && (path.GetByteAt(n - 1) == '/' || path.GetByteAt(n - 1) == '\\');
}

// Falls back to the null reporter, so callers can report without testing for null.
CProgressReporter& Reporter()
{
    CProgressReporter* reporter = State().m_pReporter;
    return reporter ? *reporter : CNullProgressReporter::GetInstance();
}

bool MountAtRoot(const char* path)
{
    return CArchiveMountTable::GetInstance().Mount(path, true, false, "/", false, FILE_ABSOLUTE);
}

// The ".zld" files of the library's folder (listed flat with the data root standing
// for that folder), sorted ignoring case.
void MountUpdateArchives()
{
    CFileSearchSpec spec;
    spec.SetMode(CFileSearchSpec::kModeFlat);
    spec.SetFolderAndExtension("./", "ZLD");
    // The search runs twice: the first pass only counts, so that the second has one slot for each
    // name.
    CCountingScanSink counter;
    CFileSystem::ListFiles(counter, spec, 0);
    const int32_t count = counter.GetCount();
    if (count <= 0)
        return;
    char* slots = static_cast<char*>(std::calloc(size_t(count), kZldSlot));
    if (!slots)
        return;
    CFileNameCheckSink names(slots, count, kZldSlot, kZldLongestName);
    CFileSystem::ListFiles(names, spec, 0);
    const int32_t listed = names.GetCount();
    // Asking for at least one element avoids malloc(0), which may return null even though nothing
    // failed.
    const char** order = static_cast<const char**>(std::malloc(sizeof(const char*) * size_t(listed > 0 ? listed : 1)));
    if (order) {
        for (int32_t i = 0; i < listed; ++i)
            order[i] = names.GetName(i);
        // Mount order decides precedence: the newest mount is searched first, so for a name held
        // by both, "b.zld" wins over "a.zld".
        std::sort(order, order + listed, [](const char* a, const char* b) { return CompareTextNoCase(a, b) < 0; });
        for (int32_t i = 0; i < listed; ++i)
            if (MountAtRoot(CFileSystem::GetLibraryPathOf(order[i]).GetText()))
                CFileSystem::SetArchivesMountedFlag();
    }
    std::free(order);
    std::free(slots);
}

// Adds a separator only where one is missing: "data" and "data/" both give "data/a.txt" for
// "a.txt", and an empty folder gives "a.txt".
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
    // Finds the last separator of either kind. For "bin/lib.so" it is at 3, so the folder is the
    // first 4 characters, "bin/"; without a separator the folder stays empty.
    int last = -1;
    for (unsigned i = 0; i < state.m_LibraryPath.GetLength(); ++i)
        if (state.m_LibraryPath.GetByteAt(i) == '/' || state.m_LibraryPath.GetByteAt(i) == '\\')
            last = int(i);
    if (last >= 0)
        state.m_LibraryFolder = state.m_LibraryPath.Mid(0, unsigned(last) + 1);
}

const CStr& CFileSystem::GetLibraryPath() { return State().m_LibraryPath; }

const CStr& CFileSystem::GetLibraryFolder() { return State().m_LibraryFolder; }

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

void CFileSystem::SetProgressReporter(CProgressReporter* reporter) { State().m_pReporter = reporter; }

void CFileSystem::SetArchivesMountedFlag() { State().m_ArchivesMounted = true; }

void CFileSystem::Init(const char* rootName, int archiveMode, bool skipZipScan)
{
    CFileSystemState& state = State();
    // Only Reset clears this flag, so a second Init without it ends the process here.
    if (state.m_Initialised)
        std::exit(-1);
    state.m_Initialised = true;
    const CStr root(rootName ? rootName : "");
    if (archiveMode == 0 || archiveMode == 2) {
        // While the start-up archives mount, the data root is the library's folder.
        CStr folder = state.m_LibraryFolder;
        // Strips trailing separators but keeps the last character, so "lib//" becomes "lib" while
        // "/" stays the file system root.
        while (folder.GetLength() > 1 && EndsInSeparator(folder))
            folder.Delete(folder.GetLength() - 1, 1);
        state.m_DataRoot = folder.IsEmpty() ? CStr(".") : folder;
        // The product archive is the first of three candidates that mounts: the library file
        // itself, then the root name with ".ZIP", then with ".DAT".
        bool mounted = state.m_LibraryPath.IsNotEmpty() && MountAtRoot(state.m_LibraryPath.GetText());
        if (!mounted) {
            CStr name(root);
            name += ".ZIP";
            mounted = MountAtRoot(GetLibraryPathOf(name.GetText()).GetText());
        }
        if (!mounted) {
            CStr name(root);
            name += ".DAT";
            mounted = MountAtRoot(GetLibraryPathOf(name.GetText()).GetText());
        }
        // This assignment must precede the update archives, which only ever turn the flag on;
        // placed after them, it could erase their success.
        state.m_ArchivesMounted = mounted;
        if (archiveMode == 0)
            MountUpdateArchives();
    }
    // From here names resolve below the real root: library folder "bin/" and root name "data" give
    // "bin/data".
    state.m_DataRoot = GetLibraryPathOf(root.GetText());
    if (skipZipScan)
        return;
    CProgressReporter& reporter = Reporter();
    reporter.Report("Enumerating Zip Files", 1, 0);
    CFileSearchSpec spec;
    spec.SetMode(CFileSearchSpec::kModeAll);
    spec.SetFolderAndExtension("", "zip");
    CFileList zips;
    // The list is complete before the first of these zips is mounted, so mounting them cannot
    // change what is being looped over.
    zips.Fill(spec, 0);
    if (zips.GetCount() == 0) {
        reporter.Report("No zip files found", 1, 0);
        return;
    }
    reporter.Report("Opening Zip Files and Retreiving File Lists", 1, 0);
    CArchiveMountTable& table = CArchiveMountTable::GetInstance();
    for (uint32_t i = 0; i < zips.GetCount(); ++i) {
        const CStr& name = zips.GetName(i);
        // Cuts the four characters of ".zip", so "maps/a.zip" is mounted at "maps/a/"; a name of
        // four characters or fewer is mounted at "/".
        CStr mountPath = name.Mid(0, name.GetLength() > 4 ? name.GetLength() - 4 : 0);
        mountPath += '/';
        if (!table.Mount(name.GetText(), i == 0, true, mountPath.GetText(), true, 0)) {
            CStr text;
            text.Format("Unable to open zip file %s %s . May be damaged file.", mountPath.GetText(), name.GetText());
            ReportFatalError("Bad Zip file", text.GetText());
        }
        state.m_ArchivesMounted = true;
    }
    reporter.Report("Done Opening Zip Files and Retreiving File Lists", 1, 0);
}

int32_t CFileSystem::ListFiles(CScanSink& sink, const CFileSearchSpec& spec, uint32_t flags)
{
    const CFileSystemState& state = State();
    CStr folder;
    uint32_t rootLength = 0;
    if (flags & FILE_ABSOLUTE) {
        folder = spec.GetFolder();
    } else {
        folder = Join(state.m_DataRoot, spec.GetFolder().GetText());
        // Counts the root together with the separator that Join adds: "data" and "data/" both give
        // 5. It stays 0 for an absolute folder or an empty root.
        if (state.m_DataRoot.IsNotEmpty())
            rootLength = state.m_DataRoot.GetLength() + (EndsInSeparator(state.m_DataRoot) ? 0 : 1);
    }
    // The disk goes first because the sink keeps the first source of a name, which lets a loose
    // file hide an archive entry.
    WalkDisk(sink, spec, folder, rootLength);
    sink.BeginArchives();
    if (state.m_ArchivesMounted)
        CArchiveMountTable::GetInstance().List(sink, spec);
    return sink.GetCount();
}

bool CFileSystem::ArchiveFileExists(const char* name, uint32_t flags)
{
    return CArchiveMountTable::GetInstance().Exists(name, flags);
}

bool CFileSystem::RemoveFile(const char* name, uint32_t flags)
{
    // An empty name would otherwise resolve to the data root folder itself.
    if (!name || !*name)
        return false;
    return PlatformRemoveFile(GetDiskPath(name, flags).GetText());
}

bool CFileSystem::FileExists(const char* name, uint32_t flags)
{
    CFileBuf file;
    // Of the caller's flags only FILE_ABSOLUTE passes through, so a write flag cannot turn this
    // check into opening a file for writing. The handle's destructor closes whatever opened.
    return file.Open(name, (flags & FILE_ABSOLUTE) | FILE_READ | FILE_ABSOLUTE_NAME);
}

bool CFileSystem::CanWrite(const char* name, uint32_t flags)
{
    if (!name || !*name)
        return false;
    bool writable = false;
    // When the table knows the name its answer is final, even when it is false; the disk is asked
    // only about names the table does not hold.
    if (State().m_ArchivesMounted && CArchiveMountTable::GetInstance().CanWrite(name, writable))
        return writable;
    return CanWriteFile(GetDiskPath(name, flags).GetText());
}

uint64_t CFileSystem::GetFileTime(const char* name, uint32_t flags, int which)
{
    if (!name || !*name)
        return 0;
    // A time of 0 counts as no disk file and leads on to the mount table, where the choice made by
    // which no longer applies.
    const uint64_t time = ReadFileTime(GetDiskPath(name, flags).GetText(), which);
    // A name taken as given is never an archive entry.
    if (time != 0 || (flags & FILE_ABSOLUTE))
        return time;
    return CArchiveMountTable::GetInstance().GetTime(name, flags);
}

bool CFileSystem::SetFileTime(const char* name, uint64_t time, uint32_t flags, uint32_t mask)
{
    if (!name || !*name)
        return false;
    // Splits the 64-bit time into its low and high halves: 0x100000002 is passed as 2 and 1.
    return WriteFileTime(GetDiskPath(name, flags).GetText(), uint32_t(time), uint32_t(time >> 32), mask);
}

bool CFileSystem::CopyFile(const char* source, uint32_t sourceFlags, const char* target, uint32_t targetFlags,
                           FileProgressFunction progress)
{
    CFileBuf from;
    // The source is opened before the target is touched, so a missing source leaves an existing
    // target as it was.
    if (!from.Open(source, sourceFlags | FILE_READ))
        return false;
    return from.CopyToFile(target, targetFlags, progress);
}

// The library path and folder and the progress reporter are kept, so Init can run again without
// setting them anew.
void CFileSystem::Reset()
{
    CArchiveMountTable::GetInstance().UnmountAll();
    CFileSystemState& state = State();
    state.m_DataRoot.Empty();
    state.m_ArchivesMounted = false;
    state.m_Initialised = false;
}
