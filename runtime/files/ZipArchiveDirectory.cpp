/*
 * Turns the tail of a zip file into the entry list in memory. ReadDirectoryFrom finds the
 * directory through the end record in the last 22 bytes or, failing that, through LocateByWalking;
 * ReadDirectoryRecords then decodes the central headers, and SortAndIndex runs once they have all
 * passed. Positions are summed in 64 bits, so 32-bit sizes from the file cannot wrap past a check.
 * Failures go through Fail, which leaves a kind and a reason in the archive for its callers to act
 * on.
 */
#include "runtime/files/ZipArchive.h"

#include "runtime/files/DataName.h"
#include "runtime/files/FileBuf.h"

#include <cstring>

// Reading CZipArchive's directory: the trust boundary of the archive, where every
// offset, count and length is checked against the bytes of the file before it is
// used (the layout is in ZipFormat.h).

namespace {

// A walk of the records never counts more central headers than a directory can name.
constexpr uint32_t kMaxWalkedEntries = kZipMaxEntries;

} // namespace

bool CZipArchive::Fail(EFailure failure, const char* reason)
{
    m_Failure = failure;
    m_FailureReason = reason;
    return false;
}

// Records are counted from 0 in the loop but reported from 1, so read == 0 gives "directory record
// 1 is damaged". Formats without a second placeholder leave detail unused.
bool CZipArchive::FailRecord(EFailure failure, const char* format, uint32_t record, unsigned detail)
{
    CStr reason;
    reason.Format(format, record + 1, detail);
    return Fail(failure, reason.GetText());
}

bool CZipArchive::ReadDirectoryFrom(CFileBuf& file)
{
    // m_Loaded stays false until every record has passed, so a failure midway can leave some
    // entries in m_Entries but never a loaded archive.
    m_Loaded = false;
    m_DirectoryShift = 0;
    m_EndAtEnd = false;
    m_Entries.FreeStorage();
    m_NameIndex.FreeStorage();
    const int32_t size = file.GetSize();
    int32_t directoryOffset = 0;
    int32_t endPosition = 0;
    uint32_t count = 0;
    bool located = false;
    int32_t walkStart = 0;
    uint8_t end[kZipEndRecordSize];
    if (size >= kZipEndRecordSize) {
        walkStart = size - kZipEndRecordSize + 4;
        if (ReadZipBytesAt(file, size - kZipEndRecordSize, end, 4) && IsZipEndSignature(GetLittle32(end))) {
            // Continues right behind the four signature bytes just read, so nothing may move the
            // file position in between.
            if (file.Read(end + 4, kZipEndRecordSize - 4) != kZipEndRecordSize - 4)
                return Fail(EFailure::Damaged, "the end record cannot be read");
            m_EndSignature = GetLittle32(end);
            count = GetLittle16(end + 10);
            const uint32_t directorySize = GetLittle32(end + 12);
            const uint32_t offset = GetLittle32(end + 16);
            endPosition = size - kZipEndRecordSize;
            // An offset of all ones names no place; the walk then starts at the file's end, where
            // no four bytes are left, and the archive is refused.
            if (offset == 0xFFFFFFFFu) {
                walkStart = size;
            } else if (offset <= uint32_t(endPosition)) {
                located = true;
                directoryOffset = int32_t(offset);
                // An archive appended to a program may count its offsets from its own
                // start: then its directory lies right before the end record.
                uint8_t signature[4];
                const int64_t actual = int64_t(endPosition) - directorySize;
                // Example: 1000 program bytes in front, stored offset 500, directory size 100, end
                // record at 1600. No central header stands at 500, but one stands at 1600 - 100 =
                // 1500, so the shift is 1000. A count of 0 leaves no header to test, so the stored
                // offset is kept.
                if (count > 0 && !(ReadZipBytesAt(file, directoryOffset, signature, 4) && GetLittle32(signature) == kZipCentralSignature) &&
                    actual > directoryOffset && ReadZipBytesAt(file, actual, signature, 4) && GetLittle32(signature) == kZipCentralSignature) {
                    m_DirectoryShift = int32_t(actual - directoryOffset);
                    directoryOffset = int32_t(actual);
                }
                m_EndAtEnd = true;
                std::memcpy(m_EndRecord, end, kZipEndRecordSize);
            } else {
                return Fail(EFailure::Damaged, "the directory lies outside the file");
            }
        }
    }
    // The walk fails either silently or through Fail; m_Failure tells which, so that a more
    // precise reason is not overwritten. This relies on m_Failure being None on entry.
    if (!located && !LocateByWalking(file, size, walkStart, directoryOffset, count, endPosition))
        return m_Failure != EFailure::None ? false : Fail(EFailure::Damaged, "no end record in the last 22 bytes");
    if (!ReadDirectoryRecords(file, endPosition, directoryOffset, count))
        return false;
    m_DirectoryOffset = directoryOffset;
    m_FileSize = size;
    m_Loaded = true;
    SortAndIndex();
    return true;
}

// Steps from header to header by their stored lengths, over local entries first and then central
// headers, until an end signature follows. At least one central header is needed. The outputs
// count only when it answers true.
bool CZipArchive::LocateByWalking(CFileBuf& file, int32_t fileSize, int32_t start, int32_t& directoryOffset,
                                  uint32_t& count, int32_t& endPosition)
{
    int64_t position = start;
    uint8_t header[kZipCentralHeaderSize];
    for (;;) {
        if (!ReadZipBytesAt(file, position, header, 4))
            return false;
        const uint32_t signature = GetLittle32(header);
        if (signature == kZipLocalSignature) {
            if (!ReadZipBytesAt(file, position + 4, header + 4, kZipLocalHeaderSize - 4))
                return false;
            // A local header of 30 bytes with an 8-byte name, no extra field and 100 stored bytes
            // moves on by 138. Each step is at least a header long, so the walk must end.
            position += kZipLocalHeaderSize + int64_t(GetLittle16(header + 26)) + GetLittle16(header + 28) + GetLittle32(header + 18);
            if (position > fileSize)
                return false;
            continue;
        }
        if (signature != kZipCentralSignature)
            return false;
        directoryOffset = int32_t(position);
        count = 0;
        // The signature of the current central header is already in the buffer, so each turn reads
        // the rest, steps over name, extra field and comment, and fetches the next signature.
        for (;;) {
            if (!ReadZipBytesAt(file, position + 4, header + 4, kZipCentralHeaderSize - 4))
                return false;
            position += kZipCentralHeaderSize + int64_t(GetLittle16(header + 28)) + GetLittle16(header + 30) + GetLittle16(header + 32);
            if (++count > kMaxWalkedEntries)
                return Fail(EFailure::Damaged, "more central headers than a directory can count");
            if (!ReadZipBytesAt(file, position, header, 4))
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
    // Starts at its upper limit and is lowered to the smallest local offset met; with no records,
    // all bytes before the directory count as prefix.
    m_PrefixSize = directoryOffset;
    if (count == 0)
        return true;
    // Fewer records than the count may follow; never reserve more than the bytes hold.
    const uint32_t fit = uint32_t((endPosition - directoryOffset) / kZipCentralHeaderSize);
    // With 460 bytes up to the end record, at most 10 headers of 46 bytes fit, even if the count
    // says 60000.
    m_Entries.SetCapacity(count < fit ? count : fit);
    uint8_t signature[4];
    if (!ReadZipBytesAt(file, directoryOffset, signature, 4))
        return Fail(EFailure::Damaged, "the directory cannot be read");
    int64_t position = int64_t(directoryOffset) + 4;
    const unsigned prefixLength = m_MountPrefix.GetLength();
    uint8_t header[kZipCentralHeaderSize - 4];
    CStr stored;
    // On each turn signature holds the four bytes before position, and the file stands at
    // position. An end signature ends the list early without an error.
    for (uint32_t read = 0; read < count && !IsZipEndSignature(GetLittle32(signature)); ++read) {
        if (GetLittle32(signature) != kZipCentralSignature)
            return FailRecord(EFailure::Damaged, "directory record %u is damaged", read);
        if (position + int64_t(sizeof header) > endPosition || file.Read(header, int32_t(sizeof header)) != int32_t(sizeof header))
            return FailRecord(EFailure::Damaged, "directory record %u is damaged", read);
        CZipEntry entry;
        DecodeZipCentralHeader(header, entry);
        position += int64_t(sizeof header);
        const int64_t recordEnd = position + entry.m_NameLength + entry.m_ExtraLength + entry.m_CommentLength;
        if (recordEnd > endPosition)
            return FailRecord(EFailure::Damaged, "directory record %u is damaged", read);
        char* nameBuffer = stored.GetEmptyBuffer(entry.m_NameLength);
        if (entry.m_NameLength > 0 && file.Read(nameBuffer, entry.m_NameLength) != entry.m_NameLength)
            return FailRecord(EFailure::Damaged, "directory record %u is damaged", read);
        // Tested before the name is judged, so a compressed entry refuses the whole archive even
        // when its name would be left out.
        if (entry.m_Method != 0)
            return FailRecord(EFailure::Compressed, "entry %u is compressed (method %u)", read, entry.m_Method);
        const bool safeName = IsSafeDataName(nameBuffer, entry.m_NameLength);
        stored.ReleaseBuffer(entry.m_NameLength);
        // Stored bytes lie whole before the directory.
        const int64_t localOffset = int64_t(entry.m_LocalOffset) + m_DirectoryShift;
        // With the directory at 138, an entry at 0 with an 8-byte name may hold 100 bytes (0 + 30
        // + 8 + 100) but not 101. The local header's extra field is not counted here.
        if (entry.m_CompressedSize != entry.m_Size || entry.m_Size > uint32_t(INT32_MAX) ||
            localOffset + kZipLocalHeaderSize + entry.m_NameLength + int64_t(entry.m_Size) > directoryOffset)
            return FailRecord(EFailure::Damaged, "entry %u lies outside the archive's data", read);
        // From here on the offset is a position in the whole file, with the shift included.
        entry.m_LocalOffset = uint32_t(localOffset);
        if (localOffset < m_PrefixSize)
            m_PrefixSize = int32_t(localOffset);
        // Skips the extra field and comment and reads the next signature ahead; after the last
        // record these are the end record's first bytes.
        if (!ReadZipBytesAt(file, recordEnd, signature, 4))
            return FailRecord(EFailure::Damaged, "directory record %u is damaged", read);
        position = recordEnd + 4;
        // Left out only after position and signature have moved on, so the next turn starts at the
        // following record. The entry's bytes have already lowered m_PrefixSize.
        if (!safeName)
            continue;
        entry.m_Name.Reserve(prefixLength + entry.m_NameLength);
        entry.m_Name = m_MountPrefix;
        entry.m_Name += stored;
        const uint32_t at = m_Entries.GetCount();
        // Add answers the new entry's index; any other value means that the entry was not stored.
        if (m_Entries.Add(entry) != at)
            return Fail(EFailure::Damaged, "out of memory for the directory");
    }
    return true;
}
