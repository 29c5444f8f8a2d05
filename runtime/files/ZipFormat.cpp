#include "runtime/files/ZipFormat.h"

#include "runtime/files/FileBuf.h"
#include "runtime/files/MemoryFile.h"

#include <cstdlib>
#include <cstring>

void DecodeZipCentralHeader(const uint8_t* b, CZipEntry& e)
{
    // The layout's offsets count from the signature, 4 bytes before b.
    e.m_VersionMadeBy = GetLittle16(b + 0);
    e.m_VersionNeeded = GetLittle16(b + 2);
    e.m_Flags = GetLittle16(b + 4);
    e.m_Method = GetLittle16(b + 6);
    e.m_Time = GetLittle16(b + 8);
    e.m_Date = GetLittle16(b + 10);
    e.m_Crc = GetLittle32(b + 12);
    e.m_CompressedSize = GetLittle32(b + 16);
    e.m_Size = GetLittle32(b + 20);
    e.m_NameLength = GetLittle16(b + 24);
    e.m_ExtraLength = GetLittle16(b + 26);
    e.m_CommentLength = GetLittle16(b + 28);
    e.m_FirstDisk = GetLittle16(b + 30);
    e.m_InternalAttributes = GetLittle16(b + 32);
    e.m_ExternalAttributes = GetLittle32(b + 34);
    e.m_LocalOffset = GetLittle32(b + 38);
}

bool AppendZipLocalHeader(CMemoryFile& out, const CZipEntry& e, const char* storedName)
{
    const uint32_t nameLength = uint32_t(std::strlen(storedName));
    uint8_t h[kZipLocalHeaderSize];
    PutLittle32(h, kZipLocalSignature);
    PutLittle16(h + 4, e.m_VersionMadeBy);
    PutLittle16(h + 6, e.m_Flags);
    PutLittle16(h + 8, e.m_Method);
    PutLittle16(h + 10, e.m_Time);
    PutLittle16(h + 12, e.m_Date);
    PutLittle32(h + 14, e.m_Crc);
    PutLittle32(h + 18, e.m_CompressedSize);
    PutLittle32(h + 22, e.m_Size);
    PutLittle16(h + 26, nameLength);
    PutLittle16(h + 28, 0);
    return out.Write(h, kZipLocalHeaderSize) == kZipLocalHeaderSize &&
           (nameLength == 0 || out.Write(storedName, int32_t(nameLength)) == int32_t(nameLength));
}

bool AppendZipCentralHeader(CMemoryFile& out, const CZipEntry& e, const char* storedName)
{
    const uint32_t nameLength = uint32_t(std::strlen(storedName));
    uint8_t h[kZipCentralHeaderSize];
    PutLittle32(h, kZipCentralSignature);
    PutLittle16(h + 4, e.m_VersionMadeBy);
    PutLittle16(h + 6, e.m_VersionNeeded);
    PutLittle16(h + 8, e.m_Flags);
    PutLittle16(h + 10, e.m_Method);
    PutLittle16(h + 12, e.m_Time);
    PutLittle16(h + 14, e.m_Date);
    PutLittle32(h + 16, e.m_Crc);
    PutLittle32(h + 20, e.m_CompressedSize);
    PutLittle32(h + 24, e.m_Size);
    PutLittle16(h + 28, nameLength);
    PutLittle16(h + 30, 0);
    PutLittle16(h + 32, 0);
    PutLittle16(h + 34, e.m_FirstDisk);
    PutLittle16(h + 36, e.m_InternalAttributes);
    PutLittle32(h + 38, e.m_ExternalAttributes);
    PutLittle32(h + 42, e.m_LocalOffset);
    return out.Write(h, kZipCentralHeaderSize) == kZipCentralHeaderSize &&
           (nameLength == 0 || out.Write(storedName, int32_t(nameLength)) == int32_t(nameLength));
}

bool AppendZipEndRecord(CMemoryFile& out, uint32_t signature, uint32_t entries, uint32_t directorySize,
                        uint32_t directoryOffset)
{
    uint8_t h[kZipEndRecordSize];
    PutLittle32(h, signature);
    PutLittle16(h + 4, 0);
    PutLittle16(h + 6, 0);
    PutLittle16(h + 8, entries);
    PutLittle16(h + 10, entries);
    PutLittle32(h + 12, directorySize);
    PutLittle32(h + 16, directoryOffset);
    PutLittle16(h + 20, 0);
    return out.Write(h, kZipEndRecordSize) == kZipEndRecordSize;
}

namespace {

// End records are placed so that none spans two sectors: a sector is written whole or
// not at all, so the record the file ends in is never half old and half new.
constexpr int32_t kSectorSize = 512;

bool WriteZipBytes(CFileBuf& file, int64_t at, const void* data, int32_t count)
{
    return at >= 0 && at <= INT32_MAX && file.Seek(int32_t(at)) && (count == 0 || file.Write(data, count) == count);
}

// Cuts the file to size; SetSize reports nothing, so the size is read back.
bool CutZipFile(CFileBuf& file, int32_t size)
{
    file.SetSize(size);
    return file.GetSize() == size && file.Sync();
}

} // namespace

bool ReadZipBytesAt(CFileBuf& file, int64_t position, void* buffer, int32_t count)
{
    return position >= 0 && position <= INT32_MAX && file.Seek(int32_t(position)) && file.Read(buffer, count) == count;
}

bool CopyZipBytes(CFileBuf& source, int32_t from, CFileBuf& target, int32_t to, int32_t count)
{
    constexpr int32_t kChunk = 65536;
    if (count <= 0)
        return count == 0;
    const bool overlap = &source == &target && (from < to ? int64_t(from) + count > to : int64_t(to) + count > from);
    if (from < 0 || to < 0 || overlap)
        return false;
    const int32_t chunk = count < kChunk ? count : kChunk;
    auto* buffer = static_cast<uint8_t*>(std::malloc(size_t(chunk)));
    if (!buffer)
        return false;
    bool ok = true;
    for (int32_t done = 0; ok && done < count; done += chunk) {
        const int32_t n = count - done < chunk ? count - done : chunk;
        ok = source.Seek(from + done) && source.Read(buffer, n) == n && WriteZipBytes(target, int64_t(to) + done, buffer, n);
    }
    std::free(buffer);
    return ok;
}

bool ReplaceZipTail(CFileBuf& file, int32_t directoryOffset, const uint8_t* oldEnd, int32_t shift,
                    const CZipTailPiece* pieces, int32_t pieceCount)
{
    const int32_t oldSize = file.GetSize();
    int64_t tailSize = 0;
    for (int32_t i = 0; i < pieceCount; ++i)
        tailSize += pieces[i].m_Size;
    const int32_t d = directoryOffset;
    if (oldSize < kZipEndRecordSize || d < 0 || d > oldSize - kZipEndRecordSize || tailSize < kZipEndRecordSize)
        return false;
    uint8_t end[kZipEndRecordSize];
    if (!file.Seek(oldSize - kZipEndRecordSize) || file.Read(end, kZipEndRecordSize) != kZipEndRecordSize ||
        std::memcmp(end, oldEnd, kZipEndRecordSize) != 0)
        return false; // not the archive the caller read
    const int32_t oldDirectory = oldSize - kZipEndRecordSize - d;
    const int64_t newSize = d + tailSize;
    int64_t copy = newSize > oldSize ? newSize : oldSize;
    const int64_t within = (copy + oldDirectory) % kSectorSize;
    if (within > kSectorSize - kZipEndRecordSize)
        copy += kSectorSize - within;
    const int64_t copyEnd = copy + oldDirectory;
    if (copyEnd + kZipEndRecordSize > INT32_MAX || copy - shift < 0)
        return false;

    // 1. The old directory again, past everything, still named by the old end record.
    // With stored offsets that lack the shift, a reader finds the directory at the end
    // position less the directory size, so that size reaches back to the old one.
    uint8_t first[kZipEndRecordSize];
    std::memcpy(first, oldEnd, kZipEndRecordSize);
    if (shift != 0)
        PutLittle32(first + 12, uint32_t(copyEnd - d));
    bool ok = CopyZipBytes(file, d, file, int32_t(copy), oldDirectory) && WriteZipBytes(file, copyEnd, first, kZipEndRecordSize) &&
              file.Sync();
    // 2. The end record names the copy.
    uint8_t moved[kZipEndRecordSize];
    std::memcpy(moved, oldEnd, kZipEndRecordSize);
    PutLittle32(moved + 12, uint32_t(oldDirectory));
    PutLittle32(moved + 16, uint32_t(copy - shift));
    ok = ok && WriteZipBytes(file, copyEnd, moved, kZipEndRecordSize) && file.Sync();
    if (!ok) {
        // Nothing before the old end was written.
        CutZipFile(file, oldSize);
        return false;
    }
    // 3. and 4. The new tail where the old directory stood, then the cut after it.
    int64_t at = d;
    for (int32_t i = 0; ok && i < pieceCount; ++i) {
        ok = WriteZipBytes(file, at, pieces[i].m_pData, pieces[i].m_Size);
        at += pieces[i].m_Size;
    }
    ok = ok && file.Sync() && CutZipFile(file, int32_t(newSize));
    if (!ok && file.GetSize() > copyEnd) {
        // The copy still stands: the old bytes go back where they were.
        if (CopyZipBytes(file, int32_t(copy), file, d, oldDirectory) &&
            WriteZipBytes(file, int64_t(oldSize) - kZipEndRecordSize, oldEnd, kZipEndRecordSize) && file.Sync())
            CutZipFile(file, oldSize);
    }
    return ok;
}
