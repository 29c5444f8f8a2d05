#pragma once

#include "runtime/files/ZipFormat.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CFileBuf;
class CFileSearchSpec;
class CMemoryFile;
class CScanSink;
class CStream;
class CZipArchiveStream;
class CZipEntryWriter;

// One zip archive of stored entries: its central directory in memory, lookups by name
// ignoring case ('\' matching '/'), listings for folder scans, and entry streams. Every
// entry name carries the archive's mount prefix in front of its stored name.
//
// The directory is checked as it is read: every count, offset and size against the
// bytes of the archive. Entries whose names would leave their folder (see
// IsSafeDataName) are left out. An archive that proves damaged is refused: an eager
// Attach answers false, and a lazy one ends the process when first used.
class CZipArchive : public CEngineAllocated
{
public:
    CZipArchive() = default;
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Closes what the archive held. Lazy attaching reads the directory on first use;
    // otherwise it is read now and the archive file kept open. A mount path that
    // begins with '/' gives an empty mount prefix.
    bool Attach(const char* archivePath, bool writable, const char* mountPath, bool lazy, uint32_t openFlags);
    // Forgets everything; streams still open on the archive read nothing more.
    void Close();

    // False when the directory is not loaded.
    bool GetEntryCount(int32_t& count) const;
    // The entry of that name, with the index position of the first name not below it.
    const CZipEntry* FindEntry(const char* name, int32_t* firstNotBelow = nullptr);
    bool Exists(const char* name);
    // False when the archive does not hold the name; otherwise true, with writable
    // telling whether the entry may be rewritten.
    bool CanWrite(const char* name, bool& writable);
    // The entry's stamp as a FILETIME; for a missing name in the archive's folders the
    // archive file's own last-write time; 0 outside them.
    uint64_t GetTime(const char* name);
    void List(CScanSink& sink, const CFileSearchSpec& spec);
    // Reading: a stream over the entry's bytes. With FILE_CREATE: the entry is
    // rewritten (its new content committed when the stream closes); null when the
    // archive is not writable, a stream is open on it, or it cannot be written.
    CStream* OpenEntry(const char* name, uint32_t flags);

    const CStr& GetArchivePath() const { return m_ArchivePath; }
    const CStr& GetMountPrefix() const { return m_MountPrefix; }
    bool IsLoaded() const { return m_Loaded; }
    bool IsWritable() const { return m_Writable; }
    uint32_t GetEndSignature() const { return m_EndSignature; }
    int32_t GetOpenStreamCount() const { return m_OpenStreams; }
    // Entries in the order of their local headers.
    uint32_t GetLoadedEntryCount() const { return m_Entries.GetCount(); }
    const CZipEntry& GetEntry(uint32_t index) const { return m_Entries[index]; }

private:
    friend class CZipEntryStream;
    friend class CZipEntryWriter;

    bool EnsureLoaded();
    bool ReadDirectory();
    bool ReadDirectoryNow();
    bool ReadDirectoryRecords(CFileBuf& file, int32_t fileSize, int32_t directoryOffset, uint32_t count);
    bool LocateByWalking(CFileBuf& file, int32_t fileSize, int32_t start, int32_t& directoryOffset, uint32_t& count,
                         int32_t& endPosition);
    void SortAndIndex();
    bool PassesFolderTest(const char* name) const;
    bool OpenSharedFile(uint32_t extraFlags);
    void CloseSharedFile();
    bool FindDataOffset(CZipEntry& entry, CFileBuf& file);
    CStream* OpenForRewrite(const char* name);

    void AddStream(CZipArchiveStream* stream, bool shared);
    void RemoveStream(CZipArchiveStream* stream, bool shared);
    bool FinishRewrite(CZipEntryWriter* writer, const CZipEntry& pending, const CMemoryFile& content);

    bool m_Loaded = false;
    bool m_Loading = false; // reading the directory: lookups that lead back here find nothing
    bool m_Writing = false;
    bool m_KeepOpen = false;
    CFileBuf* m_pFile = nullptr;
    CStr m_ArchivePath;
    CStr m_MountPrefix;
    CGrowArray<CZipEntry> m_Entries;  // by local header offset
    CGrowArray<int32_t> m_NameIndex; // entry positions by folded name
    int32_t m_OpenStreams = 0;
    int32_t m_SharedStreams = 0;
    uint32_t m_OpenFlags = 0;
    uint32_t m_EndSignature = kZipEndSignature;
    // Added to stored offsets of an archive whose offsets count from its own start
    // (one appended to a program).
    int32_t m_DirectoryShift = 0;
    bool m_Writable = false;
    CZipArchiveStream* m_pStreams = nullptr;
};

// Order of entry names: 'A'-'Z' folded to lower case and '\' to '/'.
int CompareZipNames(const char* a, const char* b);
