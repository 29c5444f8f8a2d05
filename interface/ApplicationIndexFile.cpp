// The stored index of the game records, little-endian:
//
//   0   4    "ZMGI"
//   4   4    format version (1)
//   8   32   the listing key (BLAKE2b) the entries were made for
//   40  4    the library's item count
//   44  4    n, the number of entries (at most the item count)
//   48  8n   the entries: ApplicationID, library position (0 .. item count - 1); by ID,
//            then position, no two alike
//   ..  4    CRC-32 of every byte before it
#include "interface/ApplicationIndexFile.h"

#include "objects/propertyfiles/ContentCheck.h"
#include "runtime/files/BlockCompressor.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/LittleEndian.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/strings/Str.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr char kIndexFile[] = "Cache/GameInformation.index";
constexpr uint8_t kMagic[4] = {'Z', 'M', 'G', 'I'};
constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kHeaderBytes = 48;
constexpr uint32_t kEntryBytes = 8;
constexpr uint32_t kCrcBytes = 4;
// The reader and writer place the item count at a fixed offset of 40, straight after the key, so a
// digest of another length must stop the build rather than overlap it.
static_assert(8 + kKeyDigestBytes == 40, "the key fills bytes 8 to 39");
// The file sizes its allocation from the library's count, never from its own words.
constexpr uint32_t kMostItems = (0x7FFFFFFFu - kHeaderBytes - kCrcBytes) / kEntryBytes;

// Callers keep entries at or below kMostItems, 268435449, for which this gives 2147483644 bytes.
// The 32-bit product therefore cannot wrap, and the size still fits the int32_t that the file
// calls take.
constexpr uint32_t FileBytes(uint32_t entries) { return kHeaderBytes + entries * kEntryBytes + kCrcBytes; }

CStr IndexPath() { return CFileSystem::GetDiskPath(kIndexFile, 0); }

struct CFreeBytes
{
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};
using CBytes = std::unique_ptr<uint8_t[], CFreeBytes>;

CBytes AllocateBytes(uint32_t size) { return CBytes(static_cast<uint8_t*>(std::malloc(size))); }

// A strict order: two alike entries compare false both ways, so the reader's test of neighbours
// refuses duplicates as well as misplaced entries.
bool InOrder(const CApplicationIndexEntry& a, const CApplicationIndexEntry& b)
{
    return a.m_ApplicationId != b.m_ApplicationId ? a.m_ApplicationId < b.m_ApplicationId : a.m_Position < b.m_Position;
}

} // namespace

bool ReadApplicationIndexFile(const uint8_t key[kKeyDigestBytes], uint32_t itemCount,
                              CGrowArray<CApplicationIndexEntry>& entries)
{
    // Emptied before the first check, so that each early return leaves the caller no stale
    // entries.
    entries.FreeStorage();
    if (itemCount > kMostItems)
        return false;
    CFileBuf file;
    if (!file.Open(IndexPath().GetText(), FILE_READ | FILE_ABSOLUTE))
        return false;
    const int32_t size = file.GetSize();
    // The size is bounded before anything is allocated: a library of 3 items allows 52 to 76
    // bytes. The signed comparison comes first because a negative size would turn into a huge
    // unsigned one.
    if (size < int32_t(FileBytes(0)) || uint32_t(size) > FileBytes(itemCount))
        return false;
    const CBytes bytes = AllocateBytes(uint32_t(size));
    if (!bytes || file.Read(bytes.get(), size) != size)
        return false;
    const uint8_t* p = bytes.get();
    const uint32_t count = GetLittle32(p + 44);
    // The order matters: count is held to itemCount before FileBytes(count) is computed, which
    // keeps that product from wrapping. The size must then match exactly, so the loop below stays
    // inside the buffer.
    if (std::memcmp(p, kMagic, sizeof kMagic) != 0 || GetLittle32(p + 4) != kFormatVersion ||
        std::memcmp(p + 8, key, kKeyDigestBytes) != 0 || GetLittle32(p + 40) != itemCount || count > itemCount ||
        uint32_t(size) != FileBytes(count) || GetLittle32(p + size - kCrcBytes) != Crc32(p, uint32_t(size) - kCrcBytes))
        return false;
    entries.SetCapacity(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* at = p + kHeaderBytes + i * kEntryBytes;
        const CApplicationIndexEntry entry{GetLittle32(at), int32_t(GetLittle32(at + 4))};
        // Position is tested as signed first, then against the library's count. Comparing each
        // entry with its predecessor is enough to prove the whole list sorted and free of
        // duplicates.
        if (entry.m_Position < 0 || uint32_t(entry.m_Position) >= itemCount ||
            (i > 0 && !InOrder(entries[i - 1], entry))) {
            entries.FreeStorage();
            return false;
        }
        entries.Add(entry);
    }
    return true;
}

bool WriteApplicationIndexFile(const uint8_t key[kKeyDigestBytes], uint32_t itemCount,
                               const CGrowArray<CApplicationIndexEntry>& entries)
{
    const uint32_t count = entries.GetCount();
    // The same limits as the reader's, so that FileBytes(count) cannot wrap.
    if (CContentCheck::GetActive() || itemCount > kMostItems || count > itemCount)
        return false;
    const uint32_t size = FileBytes(count);
    const CBytes bytes = AllocateBytes(size);
    if (!bytes)
        return false;
    uint8_t* p = bytes.get();
    std::memcpy(p, kMagic, sizeof kMagic);
    PutLittle32(p + 4, kFormatVersion);
    std::memcpy(p + 8, key, kKeyDigestBytes);
    PutLittle32(p + 40, itemCount);
    PutLittle32(p + 44, count);
    // The entries are stored in the order given, without a check here. The caller must pass them
    // sorted and distinct, or the reader will refuse the file.
    for (uint32_t i = 0; i < count; ++i) {
        PutLittle32(p + kHeaderBytes + i * kEntryBytes, entries[i].m_ApplicationId);
        PutLittle32(p + kHeaderBytes + i * kEntryBytes + 4, uint32_t(entries[i].m_Position));
    }
    // With 2 entries the file has 68 bytes, and the checksum at 64 covers bytes 0 to 63.
    const uint32_t crcAt = size - kCrcBytes;
    PutLittle32(p + crcAt, Crc32(p, crcAt));
    CFileBuf file;
    if (!file.Open(IndexPath().GetText(), FILE_CREATE | FILE_WRITE | FILE_CREATE_FOLDERS | FILE_DERIVED | FILE_ABSOLUTE))
        return false;
    if (file.Write(p, int32_t(size)) != int32_t(size)) {
        file.Discard();
        return false;
    }
    // An error on closing counts as a failed write too.
    return file.Close();
}
