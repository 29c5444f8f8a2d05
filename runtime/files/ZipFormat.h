#pragma once

// Zip archives as the engine reads and writes them (PKWARE's format, stored entries
// only, all integers little-endian):
//
//   local header   "PK" 3 4, then 26 bytes: 4 version (2), 6 flags (2), 8 method (2),
//                  10 time (2), 12 date (2), 14 CRC-32 (4), 18 compressed size (4),
//                  22 size (4), 26 name length (2), 28 extra length (2); then the
//                  name, the extra field and the entry's bytes.
//   central header "PK" 1 2, then 42 bytes: 4 version made by (2), 6 version needed
//                  (2), 8 flags (2), 10 method (2), 12 time (2), 14 date (2), 16
//                  CRC-32 (4), 20 compressed size (4), 24 size (4), 28 name length (2),
//                  30 extra length (2), 32 comment length (2), 34 first disk (2), 36
//                  internal attributes (2), 38 external attributes (4), 42 local header
//                  offset (4); then the name, the extra field and the comment.
//   end record     "PK" 5 6 or "ZL" 5 6, then 18 bytes: 4 this disk (2), 6 directory
//                  disk (2), 8 entries on this disk (2), 10 total entries (2), 12
//                  directory size (4), 16 directory offset (4), 20 comment length (2).
//
// The end record is the last 22 bytes of the file, so there is no archive comment.
// Times and dates are MS-DOS words in local time. An entry's bytes start after its
// local header's own name and extra field, which need not match the central header's.

#include "runtime/files/LittleEndian.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CFileBuf;
class CMemoryFile;

constexpr uint32_t kZipLocalSignature = 0x04034B50;   // "PK" 3 4
constexpr uint32_t kZipCentralSignature = 0x02014B50; // "PK" 1 2
constexpr uint32_t kZipEndSignature = 0x06054B50;     // "PK" 5 6
constexpr uint32_t kZipVariantEndSignature = 0x06054C5A; // "ZL" 5 6
constexpr int32_t kZipLocalHeaderSize = 30;
constexpr int32_t kZipCentralHeaderSize = 46;
constexpr int32_t kZipEndRecordSize = 22;
constexpr uint32_t kZipMaxEntries = 0xFFFF;
constexpr uint32_t kZipMaxNameLength = 255;

inline bool IsZipEndSignature(uint32_t signature)
{
    return signature == kZipEndSignature || signature == kZipVariantEndSignature;
}


// One entry of a central directory, decoded.
struct CZipEntry
{
    CStr m_Name; // the mount prefix followed by the stored name
    uint16_t m_VersionMadeBy = 0;
    uint16_t m_VersionNeeded = 0;
    uint16_t m_Flags = 0;
    uint16_t m_Method = 0;
    uint16_t m_Time = 0;
    uint16_t m_Date = 0;
    uint32_t m_Crc = 0;
    uint32_t m_CompressedSize = 0;
    uint32_t m_Size = 0;
    uint16_t m_NameLength = 0;
    uint16_t m_ExtraLength = 0;
    uint16_t m_CommentLength = 0;
    uint16_t m_FirstDisk = 0;
    uint16_t m_InternalAttributes = 0;
    uint32_t m_ExternalAttributes = 0;
    uint32_t m_LocalOffset = 0;
    // Where the bytes start, once the local header was read; -1 before.
    int32_t m_DataOffset = -1;
    // The last listing reported this entry as the first source of its name.
    bool m_Listed = false;
};

// Decodes the 42 bytes after a central signature.
void DecodeZipCentralHeader(const uint8_t* bytes, CZipEntry& entry);
// Appends a local header and the stored name; the version field carries the central
// header's version made by, and no extra field is written.
bool AppendZipLocalHeader(CMemoryFile& out, const CZipEntry& entry, const char* storedName);
// Appends a central header and the stored name, with no extra field and no comment.
bool AppendZipCentralHeader(CMemoryFile& out, const CZipEntry& entry, const char* storedName);
// Appends an end record.
bool AppendZipEndRecord(CMemoryFile& out, uint32_t signature, uint32_t entries, uint32_t directorySize,
                        uint32_t directoryOffset);

// One run of bytes of a new archive tail.
struct CZipTailPiece
{
    const uint8_t* m_pData;
    int32_t m_Size;
};

// Replaces everything from directoryOffset on (the old directory and the end record,
// the last 22 bytes, which must still equal oldEnd) with the pieces, whose last 22
// bytes are the new end record. The file ends in an end record that names a whole
// directory at every moment, and each step is synced before the next one overwrites
// what the last one named, so a crash or a power loss leaves the old archive or the
// new one:
//   1. the old directory is copied past both the old and the new end, with a copy of
//      the old end record behind it (which still names the old directory);
//   2. that end record is rewritten to name the copy;
//   3. the pieces are written where the old directory stood;
//   4. the file is cut after them.
// shift is what the archive's stored offsets lack (an archive appended to a program
// whose offsets count from its own start). On failure the old bytes are put back and
// the file is cut to its old size where that can be done; it is a valid archive of
// the old content in any case. A file system that makes a file's new length durable
// before the bytes written there is not supported (ext4, XFS and btrfs never do).
bool ReplaceZipTail(CFileBuf& file, int32_t directoryOffset, const uint8_t* oldEnd, int32_t shift,
                    const CZipTailPiece* pieces, int32_t pieceCount);

// Reads count bytes at the position; false for a position outside 0..INT32_MAX or a
// short read.
bool ReadZipBytesAt(CFileBuf& file, int64_t position, void* buffer, int32_t count);

// Copies count bytes at `from` of the source to `to` of the target, which may be the
// same file when the two runs do not overlap.
bool CopyZipBytes(CFileBuf& source, int32_t from, CFileBuf& target, int32_t to, int32_t count);
