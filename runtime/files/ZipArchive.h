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
struct CZipOwnHandle;
class CStream;
class CZipArchiveStream;
class CZipEntryWriter;

// One zip archive of stored entries: its central directory in memory, lookups by name
// ignoring case ('\' matching '/'), listings for folder scans, and entry streams. Every
// entry name carries the archive's mount prefix in front of its stored name.
//
// The directory is checked as it is read: every count, offset and size against the
// bytes of the archive. Entries whose names would leave their folder (see
// IsSafeDataName) are left out, and of entries that share a name the first in the
// directory is the one kept. An archive that proves damaged is refused: an eager
// Attach answers false (a compressed entry ends the process), and a lazy one ends the
// process when first used. An archive attached with FILE_UNTRUSTED_ARCHIVE (see
// AttachUntrusted) never ends the process: any failure answers false and gives its
// reason.
//
// Writing (rewriting an entry, adding a member) puts the new entry where the
// directory stood and a new directory after it; see ReplaceZipTail. Copies that no
// directory names any more are dead bytes; once they make up more than half the
// file, the archive is written anew beside itself, synced and renamed into place,
// as soon as no stream reads it through the shared file (streams with a handle of
// their own keep reading the old file). The archive file's size is remembered: a
// file found with another size when it is opened again was changed by another
// writer, and its directory is read again.
class CZipArchive : public CEngineAllocated
{
public:
    CZipArchive() = default;
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Closes what the archive held. Lazy attaching reads the directory on first use;
    // otherwise it is read now and the archive file kept open. A mount path that
    // begins with '/' gives an empty mount prefix. FILE_UNTRUSTED_ARCHIVE in the open
    // flags makes every failure a plain answer (see GetFailureReason).
    bool Attach(const char* archivePath, bool writable, const char* mountPath, bool lazy, uint32_t openFlags);
    // An eager attach of an archive from outside (a downloaded package, a file of the
    // shared folder): false, with the reason, for a file that does not open, a
    // damaged directory, a hostile count or a compressed entry.
    bool AttachUntrusted(const char* archivePath, bool writable, const char* mountPath, uint32_t openFlags,
                         CStr* reason = nullptr);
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
    // Adds a stored member of that name (without the mount prefix) with the bytes,
    // replacing every entry of the name, in a writable archive that no stream reads:
    // version made by 42, version needed 10, no time, and the end signature "ZL" 5 6.
    bool AddMember(const char* storedName, const uint8_t* data, int32_t size);

    // While held, the archive file stays open between reads (a menu session holds the
    // mounted archives, so that its pages do not open them again and again); letting
    // go closes it once no stream reads it, unless the attach keeps it open anyway.
    void HoldFileOpen(bool hold);
    // A stream lets go of its handle (archive: the handle's archive, null once closed);
    // the last user frees it.
    static void ReleaseOwnHandle(CZipArchive* archive, CZipOwnHandle* handle);

    const CStr& GetArchivePath() const { return m_ArchivePath; }
    // The open flags the archive's file is named with (FILE_ABSOLUTE or below the data
    // root).
    uint32_t GetOpenFlags() const { return m_OpenFlags; }
    const CStr& GetMountPrefix() const { return m_MountPrefix; }
    // Why the directory could not be read, for archives that are not ended by it.
    const CStr& GetFailureReason() const { return m_FailureReason; }
    bool IsLoaded() const { return m_Loaded; }
    bool IsWritable() const { return m_Writable; }
    uint32_t GetEndSignature() const { return m_EndSignature; }
    int32_t GetOpenStreamCount() const { return m_OpenStreams; }
    // Entries in the order of their local headers.
    uint32_t GetLoadedEntryCount() const { return m_Entries.GetCount(); }
    const CZipEntry& GetEntry(uint32_t index) const { return m_Entries[index]; }
    // The bytes the directory refers to: what stood before the first entry, each
    // entry's local header, name and bytes, the directory and the end record.
    int64_t GetLiveSize() const;

private:
    friend class CZipEntryStream;
    friend class CZipEntryWriter;

    enum class EFailure
    {
        None,
        Damaged,
        Compressed,
    };

    bool EnsureLoaded();
    bool ReadDirectory(uint32_t extraFlags);
    bool ReadDirectoryFrom(CFileBuf& file);
    bool Reload(uint32_t extraFlags);
    bool Fail(EFailure failure, const char* reason);
    // The reason formatted with the record's number (from 1) and a detail.
    bool FailRecord(EFailure failure, const char* format, uint32_t record, unsigned detail = 0);
    bool HandleLoadFailure(const CStr& path);
    bool ReadDirectoryRecords(CFileBuf& file, int32_t endPosition, int32_t directoryOffset, uint32_t count);
    bool LocateByWalking(CFileBuf& file, int32_t fileSize, int32_t start, int32_t& directoryOffset, uint32_t& count,
                         int32_t& endPosition);
    void SortAndIndex();
    void IndexAfterCommit(int32_t removed);
    bool PassesFolderTest(const char* name) const;
    CFileBuf* OpenArchiveFile(uint32_t extraFlags);
    bool OpenSharedFile(uint32_t extraFlags);
    void CloseSharedFile();
    bool KeepsFileOpen() const { return m_KeepOpen || m_HeldOpen; }
    // A handle apart from the shared file, with one more user: while the file is held
    // open, the one handed out last while its layout stands; otherwise a new one.
    CZipOwnHandle* AcquireOwnHandle();
    // Handles handed out before stay with their streams, but no new stream gets them.
    void ForgetHeldOwnHandle() { m_pHeldOwnHandle = nullptr; }
    // Reads the entry's local header (into header when given) and finds where its
    // bytes start; false when they do not lie whole before the directory.
    bool ReadLocalHeader(CZipEntry& entry, CFileBuf& file, uint8_t* header);
    CZipEntry* FindForReading(const char* name, uint32_t flags);
    CStream* OpenForRewrite(const char* name);
    bool OpenForWriting();

    void AddStream(CZipArchiveStream* stream, bool shared);
    void RemoveStream(CZipArchiveStream* stream, bool shared);
    bool FinishRewrite(CZipEntryWriter* writer, const CZipEntry& pending, const CMemoryFile& content);
    bool CommitEntry(CZipEntry added, const uint8_t* data, int32_t size, uint16_t localVersion, uint32_t endSignature);
    void CompactWhenDue();
    bool Compact();

    bool m_Loaded = false;
    bool m_Loading = false; // reading the directory: lookups that lead back here find nothing
    bool m_Writing = false;
    bool m_KeepOpen = false;
    bool m_HeldOpen = false;
    bool m_Untrusted = false;
    bool m_CompactionDue = false; // dead bytes passed half while streams read the file
    CFileBuf* m_pFile = nullptr;
    CZipOwnHandle* m_pHeldOwnHandle = nullptr;
    CStr m_ArchivePath;
    CStr m_MountPrefix;
    CStr m_FailureReason;
    EFailure m_Failure = EFailure::None;
    CGrowArray<CZipEntry> m_Entries;  // by local header offset
    CGrowArray<int32_t> m_NameIndex; // entry positions by folded name
    uint32_t m_Generation = 0;       // changes whenever the records may have moved
    // The last name FindEntry searched for and the index place found: the open policy
    // asks for the same name twice in a row (listed entries first, then any). It holds
    // while the index has the same generation, storage and count.
    static constexpr uint32_t kLookupNameSize = 128;
    char m_LookupName[kLookupNameSize] = {};
    bool m_LookupValid = false;
    uint32_t m_LookupGeneration = 0;
    uint32_t m_LookupCount = 0;
    const int32_t* m_pLookupIndex = nullptr;
    uint32_t m_LookupPlace = 0;
    int32_t m_OpenStreams = 0;
    int32_t m_SharedStreams = 0;
    uint32_t m_OpenFlags = 0;
    uint32_t m_EndSignature = kZipEndSignature;
    // Added to stored offsets of an archive whose offsets count from its own start
    // (one appended to a program).
    int32_t m_DirectoryShift = 0;
    // The layout read: where the directory starts, the file's size, and its end record
    // when that fills the last 22 bytes (writing needs it).
    int32_t m_DirectoryOffset = 0;
    int32_t m_FileSize = 0;
    // What stood before the first entry when the directory was read (a program the
    // archive is appended to); kept as it is.
    int32_t m_PrefixSize = 0;
    bool m_EndAtEnd = false;
    uint8_t m_EndRecord[kZipEndRecordSize] = {};
    bool m_Writable = false;
    CZipArchiveStream* m_pStreams = nullptr;
};

// Order of entry names: 'A'-'Z' folded to lower case and '\' to '/'.
int CompareZipNames(const char* a, const char* b);
