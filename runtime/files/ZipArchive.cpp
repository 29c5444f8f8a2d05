#include "runtime/files/ZipArchive.h"

#include "platform/FileTimes.h"
#include "runtime/files/BlockCompressor.h"
#include "runtime/files/DataName.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/files/ScanSink.h"
#include "runtime/files/ZipEntryStream.h"
#include "runtime/os/FatalError.h"
#include "runtime/os/FileServices.h"

#include <algorithm>
#include <cstring>

namespace {

// A walk of the records never counts more central headers than a directory can name.
constexpr uint32_t kMaxWalkedEntries = kZipMaxEntries;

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

bool HasZipPrefix(const char* name, const char* prefix, unsigned prefixLength)
{
    return CompareZipNamesN(name, prefix, prefixLength) == 0 && std::strlen(name) >= prefixLength;
}

bool EndsWithNoCase(const char* name, unsigned nameLength, const CStr& suffix)
{
    const unsigned n = suffix.GetLength();
    return nameLength >= n && CompareZipNamesN(name + nameLength - n, suffix.GetText(), n) == 0;
}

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

bool ReadAt(CFileBuf& file, int64_t position, void* buffer, int32_t count)
{
    return position >= 0 && position <= INT32_MAX && file.Seek(int32_t(position)) && file.Read(buffer, count) == count;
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

} // namespace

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
    m_EndSignature = kZipEndSignature;
    m_DirectoryShift = 0;
}

bool CZipArchive::Attach(const char* archivePath, bool writable, const char* mountPath, bool lazy, uint32_t openFlags)
{
    Close();
    m_Writable = writable;
    m_OpenFlags = openFlags;
    m_ArchivePath = archivePath ? archivePath : "";
    m_MountPrefix = mountPath && mountPath[0] != '/' ? mountPath : "";
    if (lazy)
        return true;
    m_KeepOpen = true;
    return ReadDirectory();
}

bool CZipArchive::ReadDirectory()
{
    m_Loading = true;
    const bool ok = ReadDirectoryNow();
    m_Loading = false;
    return ok;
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
    if (m_Loaded)
        return true;
    if (m_ArchivePath.IsEmpty() || m_Loading)
        return false; // nothing attached, or a lookup of the archive's own file
    const CStr path(m_ArchivePath);
    if (!ReadDirectory())
        ReportDamagedArchive(path);
    return true;
}

bool CZipArchive::OpenSharedFile(uint32_t extraFlags)
{
    if (m_pFile)
        return true;
    CFileBuf* file = new CFileBuf;
    if (!file)
        return false;
    if (!file->Open(m_ArchivePath.GetText(), m_OpenFlags | FILE_READ | FILE_ARCHIVE_FILE | extraFlags)) {
        delete file;
        return false;
    }
    m_pFile = file;
    return true;
}

void CZipArchive::CloseSharedFile()
{
    delete m_pFile;
    m_pFile = nullptr;
}

// The trust boundary of the archive: every offset, count and length is checked
// against the bytes of the file before it is used.
bool CZipArchive::ReadDirectoryNow()
{
    m_Loaded = false;
    m_DirectoryShift = 0;
    m_Entries.FreeStorage();
    m_NameIndex.FreeStorage();
    if (!OpenSharedFile(0)) {
        Close();
        return false;
    }
    CFileBuf& file = *m_pFile;
    const int32_t size = file.GetSize();
    int32_t directoryOffset = 0;
    int32_t endPosition = 0;
    uint32_t count = 0;
    bool located = false;
    int32_t walkStart = 0;
    uint8_t end[kZipEndRecordSize];
    if (size >= kZipEndRecordSize) {
        walkStart = size - kZipEndRecordSize + 4;
        if (ReadAt(file, size - kZipEndRecordSize, end, 4) && IsZipEndSignature(GetLittle32(end))) {
            if (file.Read(end + 4, kZipEndRecordSize - 4) != kZipEndRecordSize - 4) {
                Close();
                return false;
            }
            m_EndSignature = GetLittle32(end);
            count = GetLittle16(end + 10);
            const uint32_t directorySize = GetLittle32(end + 12);
            const uint32_t offset = GetLittle32(end + 16);
            endPosition = size - kZipEndRecordSize;
            if (offset == 0xFFFFFFFFu) {
                walkStart = size;
            } else if (offset <= uint32_t(endPosition)) {
                located = true;
                directoryOffset = int32_t(offset);
                // An archive appended to a program may count its offsets from its own
                // start: then its directory lies right before the end record.
                uint8_t signature[4];
                const int64_t actual = int64_t(endPosition) - directorySize;
                if (count > 0 && !(ReadAt(file, directoryOffset, signature, 4) && GetLittle32(signature) == kZipCentralSignature) &&
                    actual > directoryOffset && ReadAt(file, actual, signature, 4) && GetLittle32(signature) == kZipCentralSignature) {
                    m_DirectoryShift = int32_t(actual - directoryOffset);
                    directoryOffset = int32_t(actual);
                }
            } else {
                Close();
                return false;
            }
        }
    }
    if (!located && !LocateByWalking(file, size, walkStart, directoryOffset, count, endPosition)) {
        Close();
        return false;
    }
    if (!ReadDirectoryRecords(file, endPosition, directoryOffset, count)) {
        Close();
        return false;
    }
    m_Loaded = true;
    SortAndIndex();
    if (!m_KeepOpen && m_SharedStreams == 0)
        CloseSharedFile();
    return true;
}

bool CZipArchive::LocateByWalking(CFileBuf& file, int32_t fileSize, int32_t start, int32_t& directoryOffset,
                                  uint32_t& count, int32_t& endPosition)
{
    int64_t position = start;
    uint8_t header[kZipCentralHeaderSize];
    for (;;) {
        if (!ReadAt(file, position, header, 4))
            return false;
        const uint32_t signature = GetLittle32(header);
        if (signature == kZipLocalSignature) {
            if (!ReadAt(file, position + 4, header + 4, kZipLocalHeaderSize - 4))
                return false;
            position += kZipLocalHeaderSize + int64_t(GetLittle16(header + 26)) + GetLittle16(header + 28) + GetLittle32(header + 18);
            if (position > fileSize)
                return false;
            continue;
        }
        if (signature != kZipCentralSignature)
            return false;
        directoryOffset = int32_t(position);
        count = 0;
        for (;;) {
            if (!ReadAt(file, position + 4, header + 4, kZipCentralHeaderSize - 4))
                return false;
            position += kZipCentralHeaderSize + int64_t(GetLittle16(header + 28)) + GetLittle16(header + 30) + GetLittle16(header + 32);
            if (++count > kMaxWalkedEntries || !ReadAt(file, position, header, 4))
                return false;
            if (IsZipEndSignature(GetLittle32(header))) {
                endPosition = int32_t(position);
                m_EndSignature = GetLittle32(header);
                return true;
            }
            if (GetLittle32(header) != kZipCentralSignature)
                return false;
        }
    }
}

bool CZipArchive::ReadDirectoryRecords(CFileBuf& file, int32_t endPosition, int32_t directoryOffset, uint32_t count)
{
    if (count == 0)
        return true;
    // Fewer records than the count may follow; never reserve more than the bytes hold.
    const uint32_t fit = uint32_t((endPosition - directoryOffset) / kZipCentralHeaderSize);
    m_Entries.SetCapacity(count < fit ? count : fit);
    uint8_t signature[4];
    if (!ReadAt(file, directoryOffset, signature, 4))
        return false;
    int64_t position = int64_t(directoryOffset) + 4;
    const unsigned prefixLength = m_MountPrefix.GetLength();
    uint8_t header[kZipCentralHeaderSize - 4];
    CStr stored;
    for (uint32_t read = 0; read < count && !IsZipEndSignature(GetLittle32(signature)); ++read) {
        if (GetLittle32(signature) != kZipCentralSignature)
            return false;
        if (position + int64_t(sizeof header) > endPosition || file.Read(header, int32_t(sizeof header)) != int32_t(sizeof header))
            return false;
        CZipEntry entry;
        DecodeZipCentralHeader(header, entry);
        position += int64_t(sizeof header);
        const int64_t recordEnd = position + entry.m_NameLength + entry.m_ExtraLength + entry.m_CommentLength;
        if (recordEnd > endPosition)
            return false;
        char* nameBuffer = stored.GetEmptyBuffer(entry.m_NameLength);
        if (entry.m_NameLength > 0 && file.Read(nameBuffer, entry.m_NameLength) != entry.m_NameLength)
            return false;
        if (entry.m_Method != 0)
            ReportCompressedArchive(m_ArchivePath);
        const bool safeName = IsSafeDataName(nameBuffer, entry.m_NameLength);
        stored.ReleaseBuffer(entry.m_NameLength);
        // Stored bytes lie whole before the directory.
        const int64_t localOffset = int64_t(entry.m_LocalOffset) + m_DirectoryShift;
        if (entry.m_CompressedSize != entry.m_Size || entry.m_Size > uint32_t(INT32_MAX) ||
            localOffset + kZipLocalHeaderSize + entry.m_NameLength + int64_t(entry.m_Size) > directoryOffset)
            return false;
        entry.m_LocalOffset = uint32_t(localOffset);
        if (!ReadAt(file, recordEnd, signature, 4))
            return false;
        position = recordEnd + 4;
        if (!safeName)
            continue;
        entry.m_Name.Reserve(prefixLength + entry.m_NameLength);
        entry.m_Name = m_MountPrefix;
        entry.m_Name += stored;
        const uint32_t at = m_Entries.GetCount();
        if (m_Entries.Add(entry) != at)
            return false;
    }
    return true;
}

void CZipArchive::SortAndIndex()
{
    std::stable_sort(m_Entries.begin(), m_Entries.end(),
                     [](const CZipEntry& a, const CZipEntry& b) { return a.m_LocalOffset < b.m_LocalOffset; });
    m_NameIndex.FreeStorage();
    m_NameIndex.SetCapacity(m_Entries.GetCount());
    for (uint32_t i = 0; i < m_Entries.GetCount(); ++i)
        m_NameIndex.Add(int32_t(i));
    const CZipEntry* entries = m_Entries.GetData();
    std::stable_sort(m_NameIndex.begin(), m_NameIndex.end(), [entries](int32_t a, int32_t b) {
        return CompareZipNames(entries[a].m_Name.GetText(), entries[b].m_Name.GetText()) < 0;
    });
}

const CZipEntry* CZipArchive::FindEntry(const char* name, int32_t* firstNotBelow)
{
    if (firstNotBelow)
        *firstNotBelow = 0;
    if (!name || !EnsureLoaded())
        return nullptr;
    uint32_t low = 0;
    uint32_t high = m_NameIndex.GetCount();
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (CompareZipNames(m_Entries[uint32_t(m_NameIndex[middle])].m_Name.GetText(), name) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    if (firstNotBelow)
        *firstNotBelow = int32_t(low);
    if (low < m_NameIndex.GetCount()) {
        const CZipEntry& entry = m_Entries[uint32_t(m_NameIndex[low])];
        if (CompareZipNames(entry.m_Name.GetText(), name) == 0)
            return &entry;
    }
    return nullptr;
}

bool CZipArchive::PassesFolderTest(const char* name) const
{
    if (!name)
        return false;
    const unsigned prefixLength = m_MountPrefix.GetLength();
    return FolderLength(name) >= prefixLength && CompareZipNamesN(name, m_MountPrefix.GetText(), prefixLength) == 0;
}

bool CZipArchive::Exists(const char* name) { return PassesFolderTest(name) && EnsureLoaded() && FindEntry(name); }

bool CZipArchive::CanWrite(const char* name, bool& writable)
{
    writable = false;
    if (!PassesFolderTest(name) || !EnsureLoaded() || !FindEntry(name))
        return false;
    writable = m_Writable && CFileSystem::CanWrite(m_ArchivePath.GetText(), m_OpenFlags);
    return true;
}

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
    const unsigned shorter = folderLength < prefixLength ? folderLength : prefixLength;
    if (CompareZipNamesN(folder.GetText(), m_MountPrefix.GetText(), shorter) != 0)
        return;
    int32_t start = 0;
    FindEntry(folder.GetText(), &start);
    const int32_t mode = spec.GetMode();
    const CStr& namePrefix = spec.GetPrefix();
    CStr reported, lastReported, extension;
    for (int32_t e = 0; e < spec.GetExtensionCount(); ++e) {
        extension.Empty();
        if (spec.GetExtension(e).IsNotEmpty()) {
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
                entry.m_Listed = AddIfNew(sink, spec.WantsBareNames() ? FileNamePart(name) : name, entry.m_Size, EntryTime(entry));
                continue;
            }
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
                    if (CompareZipNames(reported.GetText(), lastReported.GetText()) != 0) {
                        AddIfNew(sink, reported.GetText(), 0, 0);
                        lastReported = reported;
                    }
                }
                if (mode == CFileSearchSpec::kModeFlat || (mode == CFileSearchSpec::kModeSkipDashed && component[0] == '-'))
                    break;
                begin = end + 1;
            }
        }
    }
}

bool CZipArchive::FindDataOffset(CZipEntry& entry, CFileBuf& file)
{
    if (entry.m_DataOffset >= 0)
        return true;
    uint8_t header[kZipLocalHeaderSize];
    if (!ReadAt(file, entry.m_LocalOffset, header, kZipLocalHeaderSize) || GetLittle32(header) != kZipLocalSignature)
        return false;
    const int64_t data = int64_t(entry.m_LocalOffset) + kZipLocalHeaderSize + GetLittle16(header + 26) + GetLittle16(header + 28);
    if (data + entry.m_Size > file.GetSize())
        return false;
    entry.m_DataOffset = int32_t(data);
    return true;
}

CStream* CZipArchive::OpenEntry(const char* name, uint32_t flags)
{
    if (flags & FILE_CREATE)
        return OpenForRewrite(name);
    if (!PassesFolderTest(name) || !EnsureLoaded() || m_Entries.GetCount() == 0 || !*name)
        return nullptr;
    CZipEntry* entry = const_cast<CZipEntry*>(FindEntry(name));
    if (!entry || ((flags & FILE_LISTED_ONLY) && !entry->m_Listed))
        return nullptr;
    const bool own = (flags & FILE_OWN_ARCHIVE_HANDLE) != 0;
    CFileBuf* file = nullptr;
    if (own) {
        file = new CFileBuf;
        if (!file || !file->Open(m_ArchivePath.GetText(), m_OpenFlags | FILE_READ | FILE_ARCHIVE_FILE)) {
            delete file;
            return nullptr;
        }
    } else {
        if (!OpenSharedFile(0))
            return nullptr;
        file = m_pFile;
    }
    CZipEntryStream* stream = nullptr;
    if (FindDataOffset(*entry, *file))
        stream = new CZipEntryStream(this, file, own, entry->m_DataOffset, int32_t(entry->m_Size));
    if (!stream) {
        if (own)
            delete file;
        else if (m_SharedStreams == 0 && !m_KeepOpen)
            CloseSharedFile();
        return nullptr;
    }
    AddStream(stream, !own);
    return stream;
}

CStream* CZipArchive::OpenForRewrite(const char* name)
{
    if (!PassesFolderTest(name) || !EnsureLoaded())
        return nullptr;
    const CZipEntry* entry = FindEntry(name);
    if (!entry || !m_Writable || m_OpenStreams > 0 || m_Writing)
        return nullptr;
    if (!m_pFile || !(m_pFile->GetOpenFlags() & FILE_WRITE)) {
        CloseSharedFile();
        if (!OpenSharedFile(FILE_WRITE))
            return nullptr;
    }
    CZipEntry pending = *entry;
    pending.m_Size = 0;
    pending.m_CompressedSize = 0;
    pending.m_Crc = 0;
    pending.m_Method = 0;
    pending.m_ExtraLength = 0;
    pending.m_CommentLength = 0;
    FileTimeToDosTime(PlatformGetSystemFileTime(), &pending.m_Date, &pending.m_Time);
    CZipEntryWriter* writer = new CZipEntryWriter(this, pending);
    if (!writer) {
        if (!m_KeepOpen)
            CloseSharedFile();
        return nullptr;
    }
    m_Writing = true;
    AddStream(writer, true);
    return writer;
}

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
    if (m_SharedStreams == 0 && !m_KeepOpen && !m_Writing)
        CloseSharedFile();
}

bool CZipArchive::FinishRewrite(CZipEntryWriter* writer, const CZipEntry& pending, const CMemoryFile& content)
{
    bool ok = false;
    CZipEntry* entry = const_cast<CZipEntry*>(FindEntry(pending.m_Name.GetText()));
    if (entry && m_pFile && (m_pFile->GetOpenFlags() & FILE_WRITE)) {
        const int32_t size = content.GetContentSize();
        const int32_t oldSize = m_pFile->GetSize();
        const unsigned prefixLength = m_MountPrefix.GetLength();
        CZipEntry updated = pending;
        updated.m_Size = uint32_t(size);
        updated.m_CompressedSize = uint32_t(size);
        updated.m_Crc = Crc32(content.GetData(), uint32_t(size));
        updated.m_LocalOffset = uint32_t(oldSize);
        const CStr stored = updated.m_Name.Mid(prefixLength);
        updated.m_NameLength = uint16_t(stored.GetLength());
        updated.m_DataOffset = oldSize + kZipLocalHeaderSize + int32_t(stored.GetLength());

        // The tail: the entry, then the whole new directory with it last by offset,
        // then the end record.
        CMemoryFile tail;
        ok = AppendZipLocalHeader(tail, updated, stored.GetText()) && (size == 0 || tail.Write(content.GetData(), size) == size);
        const int64_t directoryOffset = int64_t(oldSize) + tail.GetSize();
        for (uint32_t i = 0; ok && i < m_Entries.GetCount(); ++i)
            if (&m_Entries[i] != entry)
                ok = AppendZipCentralHeader(tail, m_Entries[i], m_Entries[i].m_Name.GetText() + prefixLength);
        ok = ok && AppendZipCentralHeader(tail, updated, stored.GetText());
        const int64_t directorySize = int64_t(oldSize) + tail.GetSize() - directoryOffset;
        ok = ok && m_Entries.GetCount() <= kZipMaxEntries && directoryOffset + directorySize + kZipEndRecordSize <= INT32_MAX &&
             AppendZipEndRecord(tail, m_EndSignature, m_Entries.GetCount(), uint32_t(directorySize), uint32_t(directoryOffset)) &&
             CommitZipTail(*m_pFile, oldSize, tail.GetData(), tail.GetSize());
        if (ok) {
            *entry = updated;
            // The new directory carries no extra fields or comments.
            for (CZipEntry& e : m_Entries) {
                e.m_ExtraLength = 0;
                e.m_CommentLength = 0;
            }
            SortAndIndex();
        }
    }
    m_Writing = false;
    RemoveStream(writer, true);
    return ok;
}
