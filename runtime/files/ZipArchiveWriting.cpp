/*
 * Changes an archive in place by appending. A rewrite runs from OpenForRewrite through a writer
 * stream to FinishRewrite, while AddMember takes its bytes at once; both end in CommitEntry, which
 * puts the new entry where the directory stood and a new directory behind it. The entry table is
 * updated only once the file has changed. Replaced bytes stay behind as dead space until Compact
 * copies the live ones to a new file. m_Writing and the stream counts keep these steps from
 * overlapping.
 */
#include "runtime/files/ZipArchive.h"

#include "platform/FileTimes.h"
#include "runtime/files/BlockCompressor.h"
#include "runtime/files/DataName.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/files/ZipEntryStream.h"
#include "runtime/os/FileServices.h"

#include <cstring>
#include <utility>

// The writing half of CZipArchive: rewriting an entry, adding a member, and writing
// the archive anew when dead bytes make up more than half of it.

namespace {

// An empty memory file counts as written without a call to Write; a short write is a failure.
bool WriteMemory(CFileBuf& to, const CMemoryFile& memory)
{
    return memory.GetContentSize() == 0 || to.Write(memory.GetData(), memory.GetContentSize()) == memory.GetContentSize();
}

// Data descriptors are not copied, so their flag goes too.
constexpr uint16_t kZipFlagDataDescriptor = 0x0008;

} // namespace

// Works only on an entry that exists, and leaves the archive's bytes alone until the returned
// writer is closed.
CStream* CZipArchive::OpenForRewrite(const char* name)
{
    if (!PassesFolderTest(name) || !EnsureLoaded() || !FindEntry(name))
        return nullptr;
    if (!m_Writable || m_OpenStreams > 0 || m_Writing)
        return nullptr;
    // The first lookup was only a test. This one follows OpenForWriting, so the pointer copied
    // below cannot be stale from anything that call did to the table.
    const CZipEntry* entry = OpenForWriting() ? FindEntry(name) : nullptr;
    if (!entry) {
        if (!m_KeepOpen)
            CloseSharedFile();
        return nullptr;
    }
    // The writer gets its own copy. Name, flags and attributes carry over, while sizes and CRC
    // wait for FinishRewrite, when the whole content is known.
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
    // Refuses further rewrites, additions and compaction until FinishRewrite or Discard clears it.
    m_Writing = true;
    AddStream(writer, true);
    return writer;
}

bool CZipArchive::FinishRewrite(CZipEntryWriter* writer, const CZipEntry& pending, const CMemoryFile& content)
{
    bool ok = false;
    // If the entry has gone from the table, nothing is committed and the result is false.
    if (FindEntry(pending.m_Name.GetText())) {
        const int32_t size = content.GetContentSize();
        CZipEntry updated = pending;
        updated.m_Size = uint32_t(size);
        updated.m_CompressedSize = uint32_t(size);
        updated.m_Crc = Crc32(content.GetData(), uint32_t(size));
        // The local header's version field carries the version made by.
        ok = CommitEntry(updated, content.GetData(), size, updated.m_VersionMadeBy, m_EndSignature);
    }
    // Cleared on failure too, or every later rewrite and addition would be refused.
    m_Writing = false;
    RemoveStream(writer, true);
    return ok;
}

// Adds the member or replaces one of the same name, since CommitEntry drops the old entry. Null
// data is accepted only with size 0.
bool CZipArchive::AddMember(const char* storedName, const uint8_t* data, int32_t size)
{
    if (!storedName || !IsSafeDataName(storedName) || std::strlen(storedName) > kZipMaxNameLength || size < 0 ||
        (size > 0 && !data) || !EnsureLoaded() || !m_Writable || m_OpenStreams > 0 || m_Writing)
        return false;
    bool ok = OpenForWriting();
    if (ok) {
        CZipEntry member;
        // Names in the table carry the mount prefix and names in the file do not: with prefix
        // "data/", "a.txt" is kept as "data/a.txt", and CommitEntry cuts the prefix off again by
        // its length.
        member.m_Name = m_MountPrefix;
        member.m_Name += storedName;
        member.m_VersionMadeBy = 42;
        member.m_VersionNeeded = 10;
        member.m_Size = uint32_t(size);
        member.m_CompressedSize = uint32_t(size);
        member.m_Crc = Crc32(data, uint32_t(size));
        // Unlike a rewrite, which keeps the archive's end signature, an addition changes it to the
        // variant one.
        ok = CommitEntry(member, data, size, 10, kZipVariantEndSignature);
        // Runs before the shared file is closed. Its outcome does not alter the result, as the
        // member is already committed or refused.
        CompactWhenDue();
    }
    if (!m_KeepOpen)
        CloseSharedFile();
    return ok;
}

// Takes the entry by value because it fills in lengths and offsets. With the directory at 1000, a
// 5-byte name and 200 bytes of data, the local header goes to 1000, the data to 1035 and the new
// directory to 1235.
bool CZipArchive::CommitEntry(CZipEntry added, const uint8_t* data, int32_t size, uint16_t localVersion,
                              uint32_t endSignature)
{
    if (!m_pFile || !(m_pFile->GetOpenFlags() & FILE_WRITE) || !m_EndAtEnd || size < 0)
        return false;
    const unsigned prefixLength = m_MountPrefix.GetLength();
    const CStr stored = added.m_Name.Mid(prefixLength);
    const int32_t at = m_DirectoryOffset;
    added.m_NameLength = uint16_t(stored.GetLength());
    added.m_ExtraLength = 0;
    added.m_CommentLength = 0;
    added.m_LocalOffset = uint32_t(at);
    added.m_DataOffset = at + kZipLocalHeaderSize + int32_t(stored.GetLength());
    added.m_Listed = false;

    CMemoryFile header;
    CZipEntry local = added;
    // AppendZipLocalHeader writes m_VersionMadeBy into the version field, so a copy carries the
    // local version and the central header keeps its own.
    local.m_VersionMadeBy = localVersion;
    bool ok = AppendZipLocalHeader(header, local, stored.GetText());
    const int64_t directoryOffset = int64_t(added.m_DataOffset) + size;
    // The new directory: every other entry as it lies, then the new one, last by offset.
    CMemoryFile directory;
    uint32_t count = 0;
    for (uint32_t i = 0; ok && i < m_Entries.GetCount(); ++i) {
        const CZipEntry& entry = m_Entries[i];
        if (CompareZipNames(entry.m_Name.GetText(), added.m_Name.GetText()) == 0) {
            // The replacement inherits the listing mark of the entry it displaces.
            added.m_Listed = entry.m_Listed;
            continue;
        }
        ok = AppendZipCentralHeader(directory, entry, entry.m_Name.GetText() + prefixLength);
        ++count;
    }
    ok = ok && AppendZipCentralHeader(directory, added, stored.GetText());
    ++count;
    // Taken before the end record is appended, so it is also the end record's offset within the
    // buffer, as used after the commit.
    const int64_t directorySize = directory.GetContentSize();
    // The end record holds the count in 16 bits, and file positions are int32_t; the sum is made
    // in 64 bits so that it cannot wrap before the test.
    ok = ok && count <= kZipMaxEntries && directoryOffset + directorySize + kZipEndRecordSize <= INT32_MAX &&
         AppendZipEndRecord(directory, endSignature, count, uint32_t(directorySize), uint32_t(directoryOffset));
    const CZipTailPiece pieces[] = {
        {header.GetData(), header.GetContentSize()}, {data, size}, {directory.GetData(), directory.GetContentSize()}};
    if (!ok || !ReplaceZipTail(*m_pFile, at, m_EndRecord, m_DirectoryShift, pieces, 3))
        return false;

    // The archive in memory follows: the directory was written without extra fields
    // and comments, with every offset counted from the start of the file.
    int32_t removed = -1;
    // The index is worked out before the table changes. The new entry then goes last, matching the
    // directory just written; -1 tells IndexAfterCommit that nothing was replaced.
    if (const CZipEntry* replaced = FindEntry(added.m_Name.GetText())) {
        removed = int32_t(replaced - m_Entries.GetData());
        m_Entries.RemoveAt(uint32_t(removed));
    }
    for (CZipEntry& entry : m_Entries) {
        entry.m_ExtraLength = 0;
        entry.m_CommentLength = 0;
    }
    m_Entries.Add(added);
    std::memcpy(m_EndRecord, directory.GetData() + directorySize, kZipEndRecordSize);
    m_EndSignature = endSignature;
    m_DirectoryOffset = int32_t(directoryOffset);
    m_DirectoryShift = 0;
    m_FileSize = m_pFile->GetSize();
    IndexAfterCommit(removed);
    // Dead bytes must exceed half the file: of 1000 bytes, 450 live gives 1100 > 1000 and is due,
    // 500 live gives 1000 and is not.
    m_CompactionDue = 2 * (m_FileSize - GetLiveSize()) > m_FileSize;
    return true;
}

// Counts the prefix, the directory with its end record, and each entry's header, name and data.
// Extra fields in local headers count as dead, since Compact does not copy them.
int64_t CZipArchive::GetLiveSize() const
{
    int64_t live = int64_t(m_PrefixSize) + m_FileSize - m_DirectoryOffset;
    for (const CZipEntry& entry : m_Entries)
        live += kZipLocalHeaderSize + int64_t(entry.m_NameLength) + entry.m_Size;
    return live;
}

void CZipArchive::CompactWhenDue()
{
    // The flag stays set when streams are in the way, so a later call can still compact.
    if (!m_CompactionDue || m_SharedStreams > 0 || m_Writing)
        return;
    // Cleared before the attempt, so a failed compaction is not tried again until a commit sets
    // the flag anew.
    m_CompactionDue = false;
    Compact();
}

// Writes the live bytes into a new file beside the archive, syncs it, renames it into
// place and syncs the folder. Streams with their own handle go on reading the old file.
bool CZipArchive::Compact()
{
    // Streams on the shared file hold offsets into the old layout and read through the handle
    // closed below.
    if (!m_Loaded || !m_EndAtEnd || m_SharedStreams > 0 || m_Writing)
        return false;
    const bool writing = m_pFile && (m_pFile->GetOpenFlags() & FILE_WRITE);
    if (!OpenSharedFile(0))
        return false;
    CFileBuf& from = *m_pFile;
    // The new file replaces the disk file of the archive's name, which must be the file
    // that was read.
    const CStr diskPath = CFileSystem::GetDiskPath(m_ArchivePath.GetText(), m_OpenFlags);
    {
        CFileBuf check;
        uint8_t end[kZipEndRecordSize];
        if (!check.Open(diskPath.GetText(), FILE_ABSOLUTE | FILE_READ) || check.GetSize() != m_FileSize ||
            !ReadZipBytesAt(check, int64_t(m_FileSize) - kZipEndRecordSize, end, kZipEndRecordSize) ||
            std::memcmp(end, m_EndRecord, kZipEndRecordSize) != 0)
            return false;
    }
    CFileBuf to;
    if (!to.Open(diskPath.GetText(), FILE_ABSOLUTE | FILE_CREATE | FILE_WRITE))
        return false;
    // Whatever stood before the first entry (a program the archive is appended to).
    bool ok = CopyZipBytes(from, 0, to, 0, m_PrefixSize);
    const unsigned prefixLength = m_MountPrefix.GetLength();
    // The new entries are gathered apart, so m_Entries still describes the old file if a step
    // fails.
    CGrowArray<CZipEntry> moved;
    moved.SetCapacity(m_Entries.GetCount());
    CMemoryFile header;
    for (uint32_t i = 0; ok && i < m_Entries.GetCount(); ++i) {
        CZipEntry& entry = m_Entries[i];
        uint8_t local[kZipLocalHeaderSize];
        // Needed before the copy, which starts at m_DataOffset; the raw header also supplies the
        // version field kept below.
        ok = ReadLocalHeader(entry, from, local);
        if (!ok)
            break;
        CZipEntry copy = entry;
        copy.m_Flags = uint16_t(copy.m_Flags & ~kZipFlagDataDescriptor);
        copy.m_ExtraLength = 0;
        copy.m_CommentLength = 0;
        copy.m_LocalOffset = uint32_t(to.Tell());
        copy.m_DataOffset = int32_t(copy.m_LocalOffset) + kZipLocalHeaderSize + copy.m_NameLength;
        CZipEntry withVersion = copy;
        withVersion.m_VersionMadeBy = GetLittle16(local + 4);
        header.Clear();
        // Add must return i, so that moved matches m_Entries index for index for the swap at the
        // end.
        ok = AppendZipLocalHeader(header, withVersion, copy.m_Name.GetText() + prefixLength) && WriteMemory(to, header) &&
             CopyZipBytes(from, entry.m_DataOffset, to, to.Tell(), int32_t(entry.m_Size)) && moved.Add(copy) == i;
    }
    const int32_t directoryOffset = to.Tell();
    CMemoryFile directory;
    for (uint32_t i = 0; ok && i < moved.GetCount(); ++i)
        ok = AppendZipCentralHeader(directory, moved[i], moved[i].m_Name.GetText() + prefixLength);
    const int32_t directorySize = directory.GetContentSize();
    // The sync comes before Close, so the bytes are on disk before the rename makes them the
    // archive.
    ok = ok && directoryOffset >= 0 &&
         AppendZipEndRecord(directory, m_EndSignature, moved.GetCount(), uint32_t(directorySize), uint32_t(directoryOffset)) &&
         WriteMemory(to, directory) && to.Sync();
    if (!ok) {
        // Close would rename the incomplete file over the archive.
        to.Discard();
        return false;
    }
    // The rename, and the folder synced after it: from now on the name is the new file.
    if (!to.Close())
        return false;
    for (uint32_t i = 0; i < moved.GetCount(); ++i)
        std::swap(m_Entries[i], moved[i]);
    std::memcpy(m_EndRecord, directory.GetData() + directorySize, kZipEndRecordSize);
    m_DirectoryOffset = directoryOffset;
    m_DirectoryShift = 0;
    m_FileSize = directoryOffset + directorySize + kZipEndRecordSize;
    ++m_Generation;
    ForgetHeldOwnHandle();
    // The shared handle still refers to the replaced file, so it is closed and, where needed,
    // opened again by name in its former mode.
    CloseSharedFile();
    if (writing || m_KeepOpen)
        OpenSharedFile(writing ? FILE_WRITE : 0);
    return true;
}
