/*
 * Mounts a zip archive as a source of files. Its directory is read at Attach or on first use, the
 * entries are kept by local header offset, and an index sorted by folded name serves lookups and
 * listings. Opened entries read through one shared archive file or a counted handle of their own,
 * and stand in a linked list so that Close can reach them. A change of layout raises m_Generation,
 * which marks remembered lookups and entry pointers as stale. Reload refuses to run while shared
 * streams or a write depend on the loaded layout.
 */
#include "runtime/files/ZipArchive.h"

#include "platform/FileTimes.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/ScanSink.h"
#include "runtime/files/ZipEntryStream.h"
#include "runtime/os/FatalError.h"
#include "runtime/os/FileServices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Makes both slashes equal and lowers ASCII letters only, so "UI\A.TXT" and "ui/a.txt" are one
// name. Bytes above 127 stay as they are; callers cast to uint8_t first so that these compare as
// positive values.
inline unsigned FoldZip(unsigned ch) { return ch == '\\' ? '/' : (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch; }

int CompareZipNamesN(const char* a, const char* b, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        const unsigned x = FoldZip(uint8_t(a[i]));
        const unsigned y = FoldZip(uint8_t(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
    return 0;
}

// The prefix's length is its text's: a name shorter than it differs at its ending zero.
bool HasZipPrefix(const char* name, const char* prefix, unsigned prefixLength)
{
    return CompareZipNamesN(name, prefix, prefixLength) == 0;
}

bool EndsWithNoCase(const char* name, unsigned nameLength, const CStr& suffix)
{
    const unsigned n = suffix.GetLength();
    return nameLength >= n && CompareZipNamesN(name + nameLength - n, suffix.GetText(), n) == 0;
}

// Length up to and including the last slash of either kind: 4 for "a/b/c.txt", 0 for "c.txt".
unsigned FolderLength(const char* name)
{
    unsigned length = 0;
    for (unsigned i = 0; name[i]; ++i)
        if (name[i] == '/' || name[i] == '\\')
            length = i + 1;
    return length;
}

const char* FileNamePart(const char* name) { return name + FolderLength(name); }

// A name below a listed folder that passes through a folder named "-...".
bool PassesDashedFolder(const char* rest)
{
    // Looks at the first character of each path component. "x/-old/y.txt" passes a dashed folder;
    // "x/-y.txt" does not, as no slash follows the dash.
    bool atStart = true;
    for (const char* p = rest; *p; ++p) {
        if (atStart && *p == '-') {
            // Only a folder counts: a file named "-..." is kept.
            for (const char* q = p; *q; ++q)
                if (*q == '/')
                    return true;
            return false;
        }
        atStart = *p == '/';
    }
    return false;
}

[[noreturn]] void ReportDamagedArchive(const CStr& path)
{
    CStr text;
    text.Format("There is something wrong with %s.  It may be an empty or damaged archive.", path.GetText());
    ReportFatalError("FATAL ERROR IN ZIP", text.GetText());
}

[[noreturn]] void ReportCompressedArchive(const CStr& path)
{
    CStr text;
    text.Format("%s has been created using an unsupported type of compression.  All zip archives must be created with "
                "compression set to none or a type of compression supported by the game engine.",
                path.GetText());
    ReportFatalError("Compressed Zip File Found", text.GetText());
}

uint64_t EntryTime(const CZipEntry& entry) { return DosTimeToFileTime(entry.m_Date, entry.m_Time); }

// The entries' names folded as CompareZipNames folds them, each with its ending zero,
// so that a sort compares them with strcmp in the same order instead of folding two
// names at every comparison (a catalogue's names share their first two dozen
// characters). Without the memory for them, IsReady is false.
class CFoldedNames
{
public:
    // The first pass adds up the bytes so that one block holds all the names; the second fills it
    // and notes where each name starts. The starts are offsets by entry position, so the entries
    // must not move while this object is in use.
    explicit CFoldedNames(const CGrowArray<CZipEntry>& entries)
    {
        const uint32_t count = entries.GetCount();
        size_t bytes = 0;
        for (const CZipEntry& entry : entries)
            bytes += std::strlen(entry.m_Name.GetText()) + 1;
        m_pText = static_cast<char*>(std::malloc(bytes ? bytes : 1));
        m_pStarts = static_cast<size_t*>(std::malloc(sizeof(size_t) * (count ? count : 1)));
        // Whichever block was obtained is freed by the destructor; the caller sees IsReady false
        // and compares the names themselves.
        if (!m_pText || !m_pStarts)
            return;
        size_t at = 0;
        for (uint32_t i = 0; i < count; ++i) {
            m_pStarts[i] = at;
            for (const char* name = entries[i].m_Name.GetText(); *name; ++name)
                m_pText[at++] = char(FoldZip(uint8_t(*name)));
            m_pText[at++] = 0;
        }
        m_Ready = true;
    }
    ~CFoldedNames()
    {
        std::free(m_pText);
        std::free(m_pStarts);
    }
    CFoldedNames(const CFoldedNames&) = delete;
    CFoldedNames& operator=(const CFoldedNames&) = delete;

    bool IsReady() const { return m_Ready; }
    // strcmp compares bytes as unsigned values, which gives the same order as CompareZipNames.
    int Compare(int32_t a, int32_t b) const { return std::strcmp(m_pText + m_pStarts[a], m_pText + m_pStarts[b]); }

private:
    char* m_pText = nullptr;
    size_t* m_pStarts = nullptr;
    bool m_Ready = false;
};

} // namespace

// Defines the order of the name index: FindEntry and the sort must agree on it, or the binary
// search would miss names. A name that is the start of another comes first, since its ending zero
// is the lower value.
int CompareZipNames(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const unsigned x = FoldZip(uint8_t(*a));
        const unsigned y = FoldZip(uint8_t(*b));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

CZipArchive::~CZipArchive() { Close(); }

void CZipArchive::Close()
{
    // Each stream is taken off the list and its links cleared before it is told, so the loop does
    // not depend on what the stream does to itself. This comes before the shared file is deleted,
    // while the file the streams read through still exists.
    while (m_pStreams) {
        CZipArchiveStream* stream = m_pStreams;
        m_pStreams = stream->m_pNextStream;
        stream->m_pNextStream = stream->m_pPreviousStream = nullptr;
        stream->ArchiveClosing();
    }
    m_OpenStreams = 0;
    m_SharedStreams = 0;
    CloseSharedFile();
    m_Entries.FreeStorage();
    m_NameIndex.FreeStorage();
    m_ArchivePath.Empty();
    m_MountPrefix.Empty();
    m_Loaded = false;
    m_Writing = false;
    m_KeepOpen = false;
    m_HeldOpen = false;
    ForgetHeldOwnHandle();
    m_CompactionDue = false;
    m_EndSignature = kZipEndSignature;
    m_DirectoryShift = 0;
    m_DirectoryOffset = 0;
    m_PrefixSize = 0;
    m_FileSize = 0;
    m_EndAtEnd = false;
}

bool CZipArchive::Attach(const char* archivePath, bool writable, const char* mountPath, bool lazy, uint32_t openFlags)
{
    Close();
    m_Untrusted = (openFlags & FILE_UNTRUSTED_ARCHIVE) != 0;
    m_Failure = EFailure::None;
    m_FailureReason.Empty();
    m_Writable = writable;
    // The untrusted flag is kept in m_Untrusted and removed here, so it does not reach the calls
    // that open the archive's file.
    m_OpenFlags = openFlags & ~FILE_UNTRUSTED_ARCHIVE;
    m_ArchivePath = archivePath ? archivePath : "";
    // A mount path that starts with '/' counts as no prefix, the same as a null one.
    m_MountPrefix = mountPath && mountPath[0] != '/' ? mountPath : "";
    // A lazy attach succeeds without touching the file; a missing or damaged archive shows only at
    // the first call that needs the directory.
    if (lazy)
        return true;
    m_KeepOpen = true;
    // ReadDirectory closes the archive when it fails, which empties m_ArchivePath, so the message
    // needs this copy.
    const CStr path(m_ArchivePath);
    if (ReadDirectory(0))
        return true;
    // Here a trusted archive ends the process only for unsupported compression; other failures
    // return false. A failed later load goes through HandleLoadFailure, which is stricter.
    if (m_Failure == EFailure::Compressed && !m_Untrusted)
        ReportCompressedArchive(path);
    return false;
}

bool CZipArchive::AttachUntrusted(const char* archivePath, bool writable, const char* mountPath, uint32_t openFlags,
                                  CStr* reason)
{
    const bool ok = Attach(archivePath, writable, mountPath, false, openFlags | FILE_UNTRUSTED_ARCHIVE);
    if (!ok && reason)
        *reason = m_FailureReason;
    return ok;
}

bool CZipArchive::ReadDirectory(uint32_t extraFlags)
{
    // Must be cleared before the file is opened: OpenSharedFile compares sizes only for a loaded
    // archive, and a mismatch calls Reload, which leads back here.
    m_Loaded = false;
    ForgetHeldOwnHandle();
    bool ok = OpenSharedFile(extraFlags);
    if (!ok)
        Fail(EFailure::Damaged, "the archive file does not open");
    if (ok) {
        // While this is set EnsureLoaded refuses, so a lookup made during the read cannot start a
        // second one.
        m_Loading = true;
        ok = ReadDirectoryFrom(*m_pFile);
        m_Loading = false;
    }
    if (!ok) {
        // Also empties the archive's path, so after a failed load EnsureLoaded returns false
        // instead of trying again.
        Close();
        return false;
    }
    if (!KeepsFileOpen() && m_SharedStreams == 0)
        CloseSharedFile();
    return true;
}

// Returns only for an untrusted archive, and then false; otherwise one of the two reports ends the
// process.
bool CZipArchive::HandleLoadFailure(const CStr& path)
{
    if (m_Untrusted)
        return false;
    if (m_Failure == EFailure::Compressed)
        ReportCompressedArchive(path);
    ReportDamagedArchive(path);
}

bool CZipArchive::Reload(uint32_t extraFlags)
{
    if (m_SharedStreams > 0 || m_Writing)
        return false; // streams read the layout that was loaded
    CloseSharedFile();
    // Copied for the same reason as in Attach: a failed read empties the member.
    const CStr path(m_ArchivePath);
    return ReadDirectory(extraFlags) || HandleLoadFailure(path);
}

bool CZipArchive::GetEntryCount(int32_t& count) const
{
    if (!m_Loaded)
        return false;
    count = int32_t(m_Entries.GetCount());
    return true;
}

bool CZipArchive::EnsureLoaded()
{
    if (m_Loading)
        return false; // a lookup of the archive's own file
    if (m_Loaded)
        return true;
    if (m_ArchivePath.IsEmpty())
        return false;
    const CStr path(m_ArchivePath);
    return ReadDirectory(0) || HandleLoadFailure(path);
}

// Gives a new handle that the caller owns, or null. The extra flags are added to the archive's
// own, as OpenForWriting does with FILE_WRITE.
CFileBuf* CZipArchive::OpenArchiveFile(uint32_t extraFlags)
{
    CFileBuf* file = new CFileBuf;
    if (!file)
        return nullptr;
    // The open policy may ask the mount table, which must not find this archive.
    const bool loading = m_Loading;
    m_Loading = true;
    const bool ok = file->Open(m_ArchivePath.GetText(), m_OpenFlags | FILE_READ | FILE_ARCHIVE_FILE | extraFlags);
    // Put back to its former value, not to false, so that a load already in progress stays marked.
    m_Loading = loading;
    if (!ok) {
        delete file;
        return nullptr;
    }
    return file;
}

// A file that is already open is used without a new size check. When a newly opened one differs in
// size from the loaded directory, the directory is read again; that may close the file once more
// if nothing keeps it open, hence the second call. After success m_pFile is set, but entries may
// have moved, so callers compare m_Generation.
bool CZipArchive::OpenSharedFile(uint32_t extraFlags)
{
    if (m_pFile)
        return true;
    m_pFile = OpenArchiveFile(extraFlags);
    if (!m_pFile)
        return false;
    // Another size: another writer changed the file since its directory was read.
    if (m_Loaded && m_pFile->GetSize() != m_FileSize)
        return Reload(extraFlags) && (m_pFile || OpenSharedFile(extraFlags));
    return true;
}

// While the archive is held open, streams that ask for their own handle share one and are counted
// in m_Users; otherwise each call makes a new one. Each handle obtained needs one
// ReleaseOwnHandle.
CZipOwnHandle* CZipArchive::AcquireOwnHandle()
{
    if (m_pHeldOwnHandle) {
        ++m_pHeldOwnHandle->m_Users;
        return m_pHeldOwnHandle;
    }
    CFileBuf* file = OpenArchiveFile(0);
    if (file && file->GetSize() != m_FileSize) {
        // Changed by another writer: its directory is read again first.
        delete file;
        // One reload is tried. If the size differs again the file is still changing, and no handle
        // is given.
        file = Reload(0) ? OpenArchiveFile(0) : nullptr;
        if (file && file->GetSize() != m_FileSize) {
            delete file;
            file = nullptr;
        }
    }
    if (!file)
        return nullptr;
    auto* handle = new CZipOwnHandle;
    if (!handle) {
        delete file;
        return nullptr;
    }
    handle->m_pFile = file;
    handle->m_Users = 1;
    // Remembered only under a hold. The pointer adds no user, so the handle still goes with its
    // last stream.
    if (m_HeldOpen)
        m_pHeldOwnHandle = handle;
    return handle;
}

// The archive may be null; the handle is then counted down and deleted without it. The remembered
// pointer is cleared before the deletion so that AcquireOwnHandle cannot return a deleted handle.
void CZipArchive::ReleaseOwnHandle(CZipArchive* archive, CZipOwnHandle* handle)
{
    if (--handle->m_Users > 0)
        return;
    if (archive && archive->m_pHeldOwnHandle == handle)
        archive->m_pHeldOwnHandle = nullptr;
    delete handle->m_pFile;
    delete handle;
}

void CZipArchive::HoldFileOpen(bool hold)
{
    m_HeldOpen = hold;
    // Streams that already use the remembered handle keep it; later ones open another.
    if (!hold)
        ForgetHeldOwnHandle();
    if (!KeepsFileOpen() && m_SharedStreams == 0 && !m_Writing)
        CloseSharedFile();
}

void CZipArchive::CloseSharedFile()
{
    delete m_pFile;
    m_pFile = nullptr;
}

bool CZipArchive::OpenForWriting()
{
    // Opened again even when open, so that its size shows any change since the
    // directory was read.
    CloseSharedFile();
    // Besides opening, the handle must really have been granted write access, and m_EndAtEnd must
    // hold for the directory as loaded or just reloaded.
    return OpenSharedFile(FILE_WRITE) && (m_pFile->GetOpenFlags() & FILE_WRITE) && m_EndAtEnd;
}

// The entries arrive in directory order. They end up by local header offset with the
// name index over them, and of each name only the first in the directory stays.
void CZipArchive::SortAndIndex()
{
    // Example in directory order: "b" at offset 300, "a" at 100, "B" at 200. By offset the places
    // are 1, 2, 0 and by name 1, 0, 2. "B" repeats "b" and is dropped, so "a" becomes entry 0 and
    // "b" entry 1, and the name index ends as 0, 1.
    const uint32_t count = m_Entries.GetCount();
    // Places in the directory, by offset (most archives have them in that order).
    CGrowArray<int32_t> byOffset;
    byOffset.SetCapacity(count);
    bool inOrder = true;
    for (uint32_t i = 0; i < count; ++i) {
        byOffset.Add(int32_t(i));
        inOrder = inOrder && (i == 0 || m_Entries[i - 1].m_LocalOffset <= m_Entries[i].m_LocalOffset);
    }
    if (!inOrder) {
        const CZipEntry* entries = m_Entries.GetData();
        // Stable, so entries with equal offsets stay in directory order.
        std::stable_sort(byOffset.begin(), byOffset.end(),
                         [entries](int32_t a, int32_t b) { return entries[a].m_LocalOffset < entries[b].m_LocalOffset; });
    }
    // The name index over directory places; equal names keep directory order.
    m_NameIndex.FreeStorage();
    m_NameIndex.SetCapacity(count);
    for (uint32_t i = 0; i < count; ++i)
        m_NameIndex.Add(int32_t(i));
    const CZipEntry* entries = m_Entries.GetData();
    const CFoldedNames folded(m_Entries);
    const auto compare = [entries, &folded](int32_t a, int32_t b) {
        return folded.IsReady() ? folded.Compare(a, b)
                                : CompareZipNames(entries[a].m_Name.GetText(), entries[b].m_Name.GetText());
    };
    // std::sort does not keep equal elements in order, so the directory place decides between
    // equal names. This puts the first copy in the directory ahead of the later ones.
    std::sort(m_NameIndex.begin(), m_NameIndex.end(), [&compare](int32_t a, int32_t b) {
        const int order = compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    // Directory place -> place by offset, -1 for a later copy of a name.
    CGrowArray<int32_t> placeOf;
    placeOf.SetCapacity(count);
    for (uint32_t i = 0; i < count; ++i)
        placeOf.Add(0);
    // Equal names are now neighbours, so comparing each with the one before marks all copies but
    // the first.
    for (uint32_t i = 1; i < count; ++i)
        if (compare(m_NameIndex[i - 1], m_NameIndex[i]) == 0)
            placeOf[uint32_t(m_NameIndex[i])] = -1;
    // Numbers the kept entries in offset order. From here placeOf leads from a directory place to
    // the final position in m_Entries.
    int32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (placeOf[uint32_t(byOffset[i])] >= 0)
            placeOf[uint32_t(byOffset[i])] = kept++;
    // When the offsets were in order and no name repeated, the entries already stand where they
    // belong and are not moved.
    if (!inOrder || kept != int32_t(count)) {
        CGrowArray<CZipEntry> sorted;
        sorted.SetCapacity(uint32_t(kept));
        // Filled with blank entries first, because the swaps below reach the places in directory
        // order, not one after another.
        for (uint32_t i = 0; i < count; ++i)
            if (placeOf[uint32_t(byOffset[i])] >= 0)
                sorted.Add(CZipEntry());
        for (uint32_t i = 0; i < count; ++i)
            if (placeOf[i] >= 0)
                std::swap(sorted[uint32_t(placeOf[i])], m_Entries[i]);
        m_Entries.FreeStorage();
        m_Entries.SetCapacity(sorted.GetCount());
        for (CZipEntry& entry : sorted) {
            m_Entries.Add(CZipEntry());
            std::swap(m_Entries[m_Entries.GetCount() - 1], entry);
        }
    }
    // The name index still holds directory places. It is translated in place, which is possible
    // because the write position does not pass the read position.
    uint32_t at = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (placeOf[uint32_t(m_NameIndex[i])] >= 0)
            m_NameIndex[at++] = placeOf[uint32_t(m_NameIndex[i])];
    while (m_NameIndex.GetCount() > at)
        m_NameIndex.RemoveAt(m_NameIndex.GetCount() - 1);
    ++m_Generation;
    ForgetHeldOwnHandle();
}

// A commit removed the entry at `removed` (-1: none) and appended one, last by offset.
void CZipArchive::IndexAfterCommit(int32_t removed)
{
    // Entries behind the removed one have moved up by one. With 2 removed, an index of 3, 0, 2, 1
    // becomes 2, 0, 1.
    uint32_t at = 0;
    for (uint32_t i = 0; i < m_NameIndex.GetCount(); ++i) {
        const int32_t position = m_NameIndex[i];
        if (position != removed)
            m_NameIndex[at++] = removed >= 0 && position > removed ? position - 1 : position;
    }
    while (m_NameIndex.GetCount() > at)
        m_NameIndex.RemoveAt(m_NameIndex.GetCount() - 1);
    const int32_t added = int32_t(m_Entries.GetCount()) - 1;
    int32_t place = 0;
    // Searched before the new entry is in the index, to learn where its name belongs. A lookup
    // remembered from before a removal cannot answer, because the index count has changed.
    FindEntry(m_Entries[uint32_t(added)].m_Name.GetText(), &place);
    m_NameIndex.Add(added);
    // The new entry was added at the end and is swapped down to its place, which keeps the others
    // in order.
    for (uint32_t i = m_NameIndex.GetCount() - 1; i > uint32_t(place); --i)
        std::swap(m_NameIndex[i], m_NameIndex[i - 1]);
    ++m_Generation;
    ForgetHeldOwnHandle();
}

// Returns the entry or null, and through firstNotBelow the place in the name index of the first
// name not below the given one. List uses that place as the start of a folder and IndexAfterCommit
// as the point of insertion. The pointer is good only until the entries are rebuilt or moved.
const CZipEntry* CZipArchive::FindEntry(const char* name, int32_t* firstNotBelow)
{
    // Set at once, so the caller has a defined place even when the archive does not load.
    if (firstNotBelow)
        *firstNotBelow = 0;
    if (!name || !EnsureLoaded())
        return nullptr;
    const uint32_t count = m_NameIndex.GetCount();
    const int32_t* index = m_NameIndex.GetData();
    uint32_t low = 0;
    // Repeats of the last search, such as Exists followed by OpenEntry, skip the binary search.
    // The spelling must match exactly; generation, count and index address guard against a changed
    // index.
    if (m_LookupValid && m_LookupGeneration == m_Generation && m_LookupCount == count && m_pLookupIndex == index &&
        std::strcmp(m_LookupName, name) == 0) {
        low = m_LookupPlace;
    } else {
        // Every name between two others begins with what those two share with the
        // name searched for, so each comparison starts after the shorter such part.
        uint32_t high = count;
        unsigned sharedLow = 0, sharedHigh = 0;
        while (low < high) {
            const uint32_t middle = low + (high - low) / 2;
            const char* entryName = m_Entries[uint32_t(index[middle])].m_Name.GetText();
            // Between "data/a" and "data/z" a search for "data/m" shares 5 characters with both
            // ends, so the comparison starts at character 5.
            unsigned i = sharedLow < sharedHigh ? sharedLow : sharedHigh;
            unsigned x = 0, y = 0;
            for (;; ++i) {
                x = FoldZip(uint8_t(entryName[i]));
                y = FoldZip(uint8_t(name[i]));
                if (x != y || x == 0)
                    break;
            }
            // Equal names go to the other branch and lower the upper end, so low finishes on the
            // match itself or on the first name above it.
            if (x < y) {
                low = middle + 1;
                sharedLow = i;
            } else {
                high = middle;
                sharedHigh = i;
            }
        }
        const size_t length = std::strlen(name);
        // A name too long for the buffer also ends the validity of the one remembered before.
        m_LookupValid = length < kLookupNameSize;
        if (m_LookupValid) {
            std::memcpy(m_LookupName, name, length + 1);
            m_LookupGeneration = m_Generation;
            m_LookupCount = count;
            m_pLookupIndex = index;
            m_LookupPlace = low;
        }
    }
    if (firstNotBelow)
        *firstNotBelow = int32_t(low);
    // The place alone does not tell whether the name was found, and a remembered place may be one
    // of a miss, so the entry is compared here.
    if (low < count) {
        const CZipEntry& entry = m_Entries[uint32_t(index[low])];
        if (CompareZipNames(entry.m_Name.GetText(), name) == 0)
            return &entry;
    }
    return nullptr;
}

// With mount prefix "ui/", "UI\a.dds" passes, while "ui" fails because it has no folder part. With
// an empty prefix every name that is not null passes.
bool CZipArchive::PassesFolderTest(const char* name) const
{
    if (!name)
        return false;
    const unsigned prefixLength = m_MountPrefix.GetLength();
    return FolderLength(name) >= prefixLength && CompareZipNamesN(name, m_MountPrefix.GetText(), prefixLength) == 0;
}

bool CZipArchive::Exists(const char* name) { return PassesFolderTest(name) && EnsureLoaded() && FindEntry(name); }

// The result says whether the archive holds the name; writable also needs the archive to be
// attached as writable and its own file to permit it.
bool CZipArchive::CanWrite(const char* name, bool& writable)
{
    writable = false;
    if (!PassesFolderTest(name) || !EnsureLoaded() || !FindEntry(name))
        return false;
    writable = m_Writable && CFileSystem::CanWrite(m_ArchivePath.GetText(), m_OpenFlags);
    return true;
}

// A name under the mount prefix that is not an entry gets the write time of the archive file. 0
// means the name lies elsewhere or the archive did not load.
uint64_t CZipArchive::GetTime(const char* name)
{
    if (!PassesFolderTest(name) || !EnsureLoaded())
        return 0;
    if (const CZipEntry* entry = FindEntry(name))
        return EntryTime(*entry);
    return CFileSystem::GetFileTime(m_ArchivePath.GetText(), m_OpenFlags, int(kFileTimeWrite));
}

void CZipArchive::List(CScanSink& sink, const CFileSearchSpec& spec)
{
    if (!EnsureLoaded())
        return;
    const CStr& folder = spec.GetFolder();
    const unsigned folderLength = folder.GetLength();
    const unsigned prefixLength = m_MountPrefix.GetLength();
    // The folder and the mount prefix must lie on one path, whichever is longer. With prefix
    // "ui/fonts/", the folders "" and "ui/" may hold entries, while "snd/" cannot.
    const unsigned shorter = folderLength < prefixLength ? folderLength : prefixLength;
    if (CompareZipNamesN(folder.GetText(), m_MountPrefix.GetText(), shorter) != 0)
        return;
    // Names that begin with the folder stand together in the index, so the scan starts at the
    // first and stops at the first name without that beginning.
    int32_t start = 0;
    FindEntry(folder.GetText(), &start);
    const int32_t mode = spec.GetMode();
    const CStr& namePrefix = spec.GetPrefix();
    CStr reported, lastReported, extension;
    // An archive's entries mostly share a few stamps, and each conversion asks the
    // time zone (a file status call): a stamp like the one before is taken from it.
    uint16_t lastDate = 0;
    uint16_t lastTime = 0;
    uint64_t lastFileTime = 0;
    bool converted = false;
    const auto timeOf = [&](const CZipEntry& entry) {
        if (!converted || entry.m_Date != lastDate || entry.m_Time != lastTime) {
            lastDate = entry.m_Date;
            lastTime = entry.m_Time;
            lastFileTime = EntryTime(entry);
            converted = true;
        }
        return lastFileTime;
    };
    // The range is walked once for each extension, so names arrive grouped by extension. An empty
    // extension accepts every file.
    for (int32_t e = 0; e < spec.GetExtensionCount(); ++e) {
        extension.Empty();
        if (spec.GetExtension(e).IsNotEmpty()) {
            // The dot is part of the comparison, so the extension "dds" does not match a file
            // named "xdds".
            extension = ".";
            extension += spec.GetExtension(e);
        }
        lastReported.Empty();
        for (uint32_t i = uint32_t(start); i < m_NameIndex.GetCount(); ++i) {
            CZipEntry& entry = m_Entries[uint32_t(m_NameIndex[i])];
            const char* name = entry.m_Name.GetText();
            if (!HasZipPrefix(name, folder.GetText(), folderLength))
                break;
            const unsigned nameLength = entry.m_Name.GetLength();
            const char* rest = name + folderLength;
            if (!spec.ListsFolders()) {
                // Folder entries are not files.
                if (nameLength == 0 || name[nameLength - 1] == '/' || name[nameLength - 1] == '\\')
                    continue;
                if (extension.IsNotEmpty() && !EndsWithNoCase(name, nameLength, extension))
                    continue;
                if (mode == CFileSearchSpec::kModeSkipDashed && PassesDashedFolder(rest))
                    continue;
                // True only when the sink took the name from this archive. FindForReading checks
                // it for FILE_LISTED_ONLY, so a name the sink already had from another source is
                // not opened from here under that flag.
                entry.m_Listed = AddIfNew(sink, spec.WantsBareNames() ? FileNamePart(name) : name, entry.m_Size, timeOf(entry));
                continue;
            }
            // Folders are derived from the entries' paths. For folder "ui/" and entry
            // "ui/a/b/c.txt" the rest has a folder part of 4 characters, "a/b/", and the full
            // names reported are "ui/a" and "ui/a/b".
            const unsigned restFolder = FolderLength(rest);
            for (unsigned begin = 0; begin < restFolder;) {
                unsigned end = begin;
                while (end < restFolder && rest[end] != '/' && rest[end] != '\\')
                    ++end;
                const char* component = rest + begin;
                const unsigned componentLength = end - begin;
                if (componentLength > 0 && HasZipPrefix(component, namePrefix.GetText(), namePrefix.GetLength())) {
                    if (spec.WantsBareNames())
                        reported.Assign(component, componentLength);
                    else
                        reported.Assign(name, folderLength + end);
                    // Neighbouring entries often share a folder; this spares the sink a search for
                    // an immediate repeat. AddIfNew catches the repeats that are further apart.
                    if (CompareZipNames(reported.GetText(), lastReported.GetText()) != 0) {
                        AddIfNew(sink, reported.GetText(), 0, 0);
                        lastReported = reported;
                    }
                }
                // A flat listing stops after the first level. In the other mode a dashed folder
                // itself may be reported, but nothing below it.
                if (mode == CFileSearchSpec::kModeFlat || (mode == CFileSearchSpec::kModeSkipDashed && component[0] == '-'))
                    break;
                begin = end + 1;
            }
        }
    }
}

// Finds where the entry's bytes start and stores it in m_DataOffset. A caller that passes a header
// buffer gets the raw header too, which forces a read even when the offset is known.
bool CZipArchive::ReadLocalHeader(CZipEntry& entry, CFileBuf& file, uint8_t* header)
{
    uint8_t own[kZipLocalHeaderSize];
    uint8_t* h = header ? header : own;
    if (entry.m_DataOffset >= 0 && !header)
        return true;
    if (!ReadZipBytesAt(file, entry.m_LocalOffset, h, kZipLocalHeaderSize) || GetLittle32(h) != kZipLocalSignature)
        return false;
    // The bytes start after the local header's own name and extra field, and lie
    // whole before the directory.
    const int64_t data = int64_t(entry.m_LocalOffset) + kZipLocalHeaderSize + GetLittle16(h + 26) + GetLittle16(h + 28);
    // A 30-byte header at 1000 with a 10-byte name and 4 bytes of extra field puts the data at
    // 1044, and 1044 plus the size must not pass the directory. The sum is 64-bit, so large values
    // cannot wrap below the limit.
    if (data + entry.m_Size > m_DirectoryOffset)
        return false;
    entry.m_DataOffset = int32_t(data);
    return true;
}

// Under FILE_LISTED_ONLY an entry that the last listing did not mark counts as missing. The const
// is cast away because ReadLocalHeader stores the data offset in the entry.
CZipEntry* CZipArchive::FindForReading(const char* name, uint32_t flags)
{
    CZipEntry* entry = const_cast<CZipEntry*>(FindEntry(name));
    return entry && (!(flags & FILE_LISTED_ONLY) || entry->m_Listed) ? entry : nullptr;
}

CStream* CZipArchive::OpenEntry(const char* name, uint32_t flags)
{
    if (flags & FILE_CREATE)
        return OpenForRewrite(name);
    if (!PassesFolderTest(name) || !EnsureLoaded() || m_Entries.GetCount() == 0 || !*name)
        return nullptr;
    // Looked up before any file is opened: opening the archive's file may ask the
    // mount table for the archive's own name.
    CZipEntry* entry = FindForReading(name, flags);
    if (!entry)
        return nullptr;
    // Opening the file can read the directory again, which rebuilds m_Entries and leaves the entry
    // pointer stale. A changed generation shows this, and the name is then looked up anew,
    // possibly without success.
    const uint32_t generation = m_Generation;
    const bool own = (flags & FILE_OWN_ARCHIVE_HANDLE) != 0;
    CFileBuf* file = nullptr;
    CZipOwnHandle* handle = nullptr;
    if (own) {
        handle = AcquireOwnHandle();
        file = handle ? handle->m_pFile : nullptr;
    } else if (OpenSharedFile(0)) {
        file = m_pFile;
    }
    if (file && m_Generation != generation)
        entry = FindForReading(name, flags);
    CZipEntryStream* stream = nullptr;
    if (file && entry && ReadLocalHeader(*entry, *file, nullptr))
        stream = new CZipEntryStream(this, file, handle, entry->m_DataOffset, int32_t(entry->m_Size));
    // On failure what was opened for this call is given back: the own handle loses its user, and
    // the shared file closes unless other streams or a hold need it.
    if (!stream) {
        if (handle)
            ReleaseOwnHandle(this, handle);
        else if (!own && m_SharedStreams == 0 && !KeepsFileOpen())
            CloseSharedFile();
        return nullptr;
    }
    // Only streams on the shared file count as shared; those are the ones that keep it open and
    // block Reload.
    AddStream(stream, !own);
    return stream;
}

// Puts the stream at the head of the list. RemoveStream must be given the same shared value, or
// the count of shared streams would no longer match.
void CZipArchive::AddStream(CZipArchiveStream* stream, bool shared)
{
    stream->m_pArchive = this;
    stream->m_pPreviousStream = nullptr;
    stream->m_pNextStream = m_pStreams;
    if (m_pStreams)
        m_pStreams->m_pPreviousStream = stream;
    m_pStreams = stream;
    ++m_OpenStreams;
    if (shared)
        ++m_SharedStreams;
}

void CZipArchive::RemoveStream(CZipArchiveStream* stream, bool shared)
{
    // A stream without a predecessor is unlinked at the head, but only if it really is the head,
    // so one that is not in the list leaves m_pStreams alone.
    if (stream->m_pPreviousStream)
        stream->m_pPreviousStream->m_pNextStream = stream->m_pNextStream;
    else if (m_pStreams == stream)
        m_pStreams = stream->m_pNextStream;
    if (stream->m_pNextStream)
        stream->m_pNextStream->m_pPreviousStream = stream->m_pPreviousStream;
    stream->m_pNextStream = stream->m_pPreviousStream = nullptr;
    stream->m_pArchive = nullptr;
    --m_OpenStreams;
    if (shared)
        --m_SharedStreams;
    // Compaction waits until no stream reads through the shared file and no write is under way,
    // and it runs before the file may be closed.
    if (m_SharedStreams == 0 && !m_Writing) {
        CompactWhenDue();
        if (!KeepsFileOpen())
            CloseSharedFile();
    }
}
